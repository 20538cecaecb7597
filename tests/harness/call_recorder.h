// Watches the arguments of the program's CreateThread and MessageBoxA calls, which Wine
// does not show from outside: each call is recorded inside the program, then let through.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct ThreadCreation {
    DWORD security = 0, stackSize = 0, startRoutine = 0, parameter = 0, flags = 0, threadId = 0;
    std::string parameterText;  // the 13 bytes at `parameter` at the moment of the call
};

struct BoxCall {
    DWORD owner = 0;
    DWORD style = 0;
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
