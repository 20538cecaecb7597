// The box harness: drives the shipped executable under Wine.
//   box_harness scenario NAME EXE   one behaviour, checked; exit 0 when it holds
//   box_harness show EXE            a headless run, every box printed and answered
//   box_harness time EXE            the worker's time and the peak working set
//   box_harness photo EXE DIR       a run that stops for a photograph at each box
//   box_harness timeline EXE DATA CSV  a headless run on the file DATA, its events timed
#include <cstring>
#include <string>

#include "headless_run.h"
#include "photo_run.h"
#include "report.h"
#include "scenarios.h"
#include "timeline_run.h"

namespace {

struct Scenario {
    const char* name;
    int (*run)(const std::string& exe);
};

constexpr Scenario kScenarios[] = {
    {"shows_sum_and_closing_message", ShowsSumAndClosingMessage},
    {"reports_missing_data_file", ReportsMissingDataFile},
    {"exit_status_when_worker_cannot_start", ExitStatusWhenWorkerCannotStart},
    {"ends_with_worker_box_still_shown", EndsWithWorkerBoxStillShown},
    {"ends_while_worker_still_reads", EndsWhileWorkerStillReads},
    {"keeps_file_open_while_sum_shown", KeepsFileOpenWhileSumShown},
    {"touches_no_file_before_the_worker", TouchesNoFileBeforeTheWorker},
    {"ignores_command_line", IgnoresCommandLine},
    {"reports_invalid_content", ReportsInvalidContent},
    {"ends_the_data_at_ctrl_z", EndsTheDataAtCtrlZ},
    {"sums_file_others_hold_for_reading", SumsFileOthersHoldForReading},
    {"counts_on_the_main_thread_after_starting_the_worker", CountsOnTheMainThreadAfterStartingTheWorker},
    {"calls_the_platform_with_the_stated_arguments", CallsThePlatformWithTheStatedArguments},
    {"reports_read_error_on_the_first_read", [](const std::string& exe) { return ReportsReadError(exe, 0); }},
    {"reports_read_error_on_the_second_read", [](const std::string& exe) { return ReportsReadError(exe, 1); }},
    {"reports_read_error_on_the_third_read", [](const std::string& exe) { return ReportsReadError(exe, 2); }},
    {"reports_worker_out_of_memory", ReportsWorkerOutOfMemory},
};

int Usage()
{
    Print("usage: box_harness scenario NAME EXE | show EXE | time EXE | photo EXE DIR | timeline EXE DATA CSV");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) return Usage();
    const std::string mode = argv[1];
    if (mode == "show" && argc == 3) return RunHeadless(argv[2]);
    if (mode == "time" && argc == 3) return TimeWorker(argv[2]);
    if (mode == "photo" && argc == 4) return RunForPhotographs(argv[2], argv[3]);
    if (mode == "timeline" && argc == 5) return RunTimeline(argv[2], argv[3], argv[4]);
    if (mode == "scenario" && argc == 4) {
        for (const Scenario& scenario : kScenarios)
            if (std::strcmp(scenario.name, argv[2]) == 0) return scenario.run(argv[3]);
        Print(std::string("unknown scenario ") + argv[2]);
        return 2;
    }
    return Usage();
}
