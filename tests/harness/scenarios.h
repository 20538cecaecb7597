// The harness's scenarios: each runs the shipped executable and returns 0 when it
// behaved, 1 when a check failed.
#pragma once

#include <windows.h>

#include <string>

int ShowsSumAndClosingMessage(const std::string& exe);
int ReportsMissingDataFile(const std::string& exe);
int ExitStatusWhenWorkerCannotStart(const std::string& exe);
int EndsWithWorkerBoxStillShown(const std::string& exe);
int EndsWhileWorkerStillReads(const std::string& exe);
int KeepsFileOpenWhileSumShown(const std::string& exe);
int TouchesNoFileBeforeTheWorker(const std::string& exe);
int IgnoresCommandLine(const std::string& exe);
int ReportsInvalidContent(const std::string& exe);
int EndsTheDataAtCtrlZ(const std::string& exe);
int SumsFileOthersHoldForReading(const std::string& exe);
int CountsOnTheMainThreadAfterStartingTheWorker(const std::string& exe);
int CallsThePlatformWithTheStatedArguments(const std::string& exe);
// The C runtime's read fails after `goodReads` calls.
int ReportsReadError(const std::string& exe, DWORD goodReads);
int ReportsWorkerOutOfMemory(const std::string& exe);
