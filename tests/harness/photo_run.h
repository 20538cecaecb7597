// Runs the program for photographs: at each moment worth a picture it stops, asks the
// photographer (a script outside Wine) through marker files, and goes on once answered.
#pragma once

#include <string>

// For a moment NAME it writes DIR\NAME.ready and waits for DIR\NAME.done.
// Returns the program's exit status, or 2 when the run could not be completed.
int RunForPhotographs(const std::string& exe, const std::string& dir);
