// Watches the arguments of the program's CreateThread and MessageBoxA calls, which Wine
// does not show from outside: each call is recorded inside the program, then let through.
// Each call is also stamped with the processor's time-stamp counter as it is made, in the
// program itself, so that the worker can be timed from its creation to its own box call
// without the time the system takes to show the box.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct ThreadCreation {
    DWORD security = 0, stackSize = 0, startRoutine = 0, parameter = 0, flags = 0, threadId = 0;
    std::string parameterText;  // the 13 bytes at `parameter` at the moment of the call
    ULONGLONG stamp = 0;        // the time-stamp counter as CreateThread was called
};

struct BoxCall {
    DWORD owner = 0;
    DWORD style = 0;
    ULONGLONG stamp = 0;  // the time-stamp counter as MessageBoxA was called
    DWORD thread = 0;     // the thread that called it
};

struct RecordedCalls {
    DWORD threadCreations = 0;
    ThreadCreation lastCreation;
    std::vector<BoxCall> boxes;  // in the order the calls were made
};

class CallRecorder {
public:
    // Call while the program is stopped at its entry point, its imports bound.
    bool Install(HANDLE process, ULONG_PTR imageBase, std::string& why);
    // What was recorded so far; the program must still be running.
    bool Read(RecordedCalls& calls, std::string& why) const;

private:
    HANDLE process_ = nullptr;
    ULONG_PTR block_ = 0;
};
