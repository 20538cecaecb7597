// The program's two routines: the worker's start routine and the main thread's count.
#pragma once

#include <windows.h>

// Start routine of the one worker thread. The parameter is the address of a
// zero-terminated path text; the result is 0 once a sum was shown, 1 otherwise.
DWORD WINAPI SumFileThread(LPVOID pathText);

// Keeps the calling thread busy for a fixed number of counting steps.
void BusyWait();
