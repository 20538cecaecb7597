// Runs the program with nobody at a display: every box is answered as it comes and
// printed, then the exit status.
#pragma once

#include <string>

// Returns the program's exit status, or 2 when the harness could not drive it.
int RunHeadless(const std::string& exe);

// Times the worker from the answer to the announcement to its result box, and prints
// that, the result and the process's peak working set.
int TimeWorker(const std::string& exe);
