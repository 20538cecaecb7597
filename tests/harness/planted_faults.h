// Faults planted in the running program through its import slots, to see what it shows
// when the system fails under it. Call while it stands still at its entry point.
#pragma once

#include <windows.h>

#include <string>

// The C runtime's read succeeds `calls` times, then fails with EIO every time, as a
// read from a dropped network share or a pulled drive does.
bool FailReadsAfter(HANDLE process, ULONG_PTR imageBase, DWORD calls, std::string& why);

// The first request of 4096 bytes or more that another thread than `mainThread` makes
// of malloc gets NULL, as when memory runs out.
bool FailWorkersFirstLargeAllocation(HANDLE process, ULONG_PTR imageBase, DWORD mainThread, std::string& why);
