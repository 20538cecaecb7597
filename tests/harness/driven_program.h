// Starts the shipped executable and drives its message boxes from outside, as a
// person would, with a bound on every wait.
#pragma once

#include <windows.h>

#include <set>
#include <string>
#include <vector>

struct Box {
    HWND window = nullptr;
    DWORD thread = 0;
    bool fromMainThread = false;
    std::string caption;  // code page 1252, as the program wrote it
    std::string text;
    bool hasOwner = false;
    int visibleButtons = 0;
    bool okButtonOnly = false;  // one visible button, and it is OK
    bool showsIcon = false;
};

class DrivenProgram {
public:
    DrivenProgram() = default;
    DrivenProgram(const DrivenProgram&) = delete;
    DrivenProgram& operator=(const DrivenProgram&) = delete;
    ~DrivenProgram();  // ends a program still running, so no test leaves one behind

    // commandTail: what follows the program name on its command line.
    bool Start(const std::string& exe, const std::string& commandTail = "", WORD showState = 0,
               bool useShowState = false);

    // The next box of the program that was not returned before, once it is shown;
    // false when none comes within the time or the program has ended.
    bool NextBox(Box& box, DWORD timeoutMs);
    // Whether a box not returned before is on screen now.
    bool NewBoxShown();

    void Answer(const Box& box);  // presses its OK button
    bool Exited(DWORD timeoutMs, DWORD& status);
    bool Running() const;

    HANDLE process() const { return info_.hProcess; }
    DWORD mainThread() const { return info_.dwThreadId; }

private:
    std::vector<HWND> ShownBoxes() const;
    Box Describe(HWND window) const;

    PROCESS_INFORMATION info_{};
    std::set<HWND> returned_;
};

// Waits, in steps of about a millisecond, until `done` holds or the time is up.
template <typename Condition>
bool WaitFor(Condition done, DWORD timeoutMs)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        if (done()) return true;
        if (GetTickCount64() >= deadline) return false;
        Sleep(1);
    }
}

// A Unix path as Wine's Z: drive sees it; other paths as they are.
std::string WindowsPath(const std::string& path);
