// Runs the program headless and records when each thing happens on its two threads, for
// the timeline picture: every box from when it appears to when it is answered, the
// count, the worker's work and the process's end, in milliseconds from its start.
#pragma once

#include <string>

// Puts `dataFile` in place as C:\teste.txt, runs the program, answering each box after a
// moment on screen (the closing message only once the worker's box is answered, so that
// a long file's sum is not lost), and writes the events to `csvPath` as
//   lane,kind,start_ms,end_ms,text
// with lane "main" or "worker" (or "process" for its end) and kind "box", "count",
// "work" or "end". Returns the program's exit status, or 2 when it could not be driven.
int RunTimeline(const std::string& exe, const std::string& dataFile, const std::string& csvPath);
