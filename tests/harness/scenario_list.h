// The box scenarios, one line each: SCENARIO(test_name, Function), the function in
// scenarios.cpp. The harness's table and declarations and the tests (win32.NAME,
// wow64.NAME, clang.win32.NAME) are all made from this one list; CMakeLists.txt reads it
// line by line, so each entry stays on one line of its own.
SCENARIO(shows_sum_and_closing_message, ShowsSumAndClosingMessage)
SCENARIO(reports_missing_data_file, ReportsMissingDataFile)
SCENARIO(exit_status_when_worker_cannot_start, ExitStatusWhenWorkerCannotStart)
SCENARIO(ends_with_worker_box_still_shown, EndsWithWorkerBoxStillShown)
SCENARIO(ends_while_worker_still_reads, EndsWhileWorkerStillReads)
SCENARIO(keeps_file_open_while_sum_shown, KeepsFileOpenWhileSumShown)
SCENARIO(touches_no_file_before_the_worker, TouchesNoFileBeforeTheWorker)
SCENARIO(ignores_command_line, IgnoresCommandLine)
SCENARIO(reports_invalid_content, ReportsInvalidContent)
SCENARIO(ends_the_data_at_ctrl_z, EndsTheDataAtCtrlZ)
SCENARIO(sums_file_others_hold_for_reading, SumsFileOthersHoldForReading)
SCENARIO(counts_on_the_main_thread_after_starting_the_worker, CountsOnTheMainThreadAfterStartingTheWorker)
SCENARIO(calls_the_platform_with_the_stated_arguments, CallsThePlatformWithTheStatedArguments)
SCENARIO(reports_read_error_on_the_first_read, ReportsReadErrorOnTheFirstRead)
SCENARIO(reports_read_error_on_the_second_read, ReportsReadErrorOnTheSecondRead)
SCENARIO(reports_read_error_on_the_third_read, ReportsReadErrorOnTheThirdRead)
SCENARIO(reports_worker_out_of_memory, ReportsWorkerOutOfMemory)
