// Starts the shipped executable and drives its message boxes from outside, as a
// person would, with a bound on every wait.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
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
    ULONGLONG seenAt = 0;  // system time when the harness first saw it, in 100 ns
};

class DrivenProgram {
public:
    DrivenProgram() = default;
    DrivenProgram(const DrivenProgram&) = delete;
    DrivenProgram& operator=(const DrivenProgram&) = delete;
    DrivenProgram(DrivenProgram&&) = delete;
    DrivenProgram& operator=(DrivenProgram&&) = delete;
    ~DrivenProgram();  // ends a program still running, so no test leaves one behind

    // commandTail: what follows the program name on its command line; showState, when
    // given, goes to the program in its start-up information.
    bool Start(const std::string& exe, const std::string& commandTail = "",
               std::optional<WORD> showState = std::nullopt);
    // Starts it stopped at its entry point, once the loader has bound its imports, runs
    // `atEntry` with the image's base address, and lets it go on when that returns true.
    bool StartStoppedAtEntry(const std::string& exe, const std::function<bool(ULONG_PTR imageBase)>& atEntry,
                             const std::string& commandTail = "", std::optional<WORD> showState = std::nullopt);

    // The next box of the program that was not returned before, once it is shown;
    // false when none comes within the time or the program has ended.
    bool NextBox(Box& box, DWORD timeoutMs);
    // Whether a box not returned before is on screen now.
    bool NewBoxShown();

    // Presses its OK button, if the box is this program's. Returns the system time read
    // just before, in 100 ns: the program may act on the answer before a clock read after
    // it, so only a time taken before comes before all that the answer causes.
    ULONGLONG Answer(const Box& box) const;
    bool Exited(DWORD timeoutMs, DWORD& status) const;
    bool Running() const;

    HANDLE process() const { return info_.hProcess; }
    DWORD mainThread() const { return info_.dwThreadId; }
    HANDLE mainThreadHandle() const { return info_.hThread; }

private:
    std::vector<HWND> ShownBoxes() const;
    Box Describe(HWND window) const;

    PROCESS_INFORMATION info_{};
    std::set<HWND> returned_;
};

// Another thread of the program, opened by its identifier (as a box tells it).
class WatchedThread {
public:
    explicit WatchedThread(DWORD id);
    WatchedThread(const WatchedThread&) = delete;
    WatchedThread& operator=(const WatchedThread&) = delete;
    WatchedThread(WatchedThread&&) = delete;
    WatchedThread& operator=(WatchedThread&&) = delete;
    ~WatchedThread();
    bool Opened() const { return handle_ != nullptr; }
    // Once the thread has ended within the time: its exit code.
    bool Ended(DWORD timeoutMs, DWORD& exitCode) const;
    HANDLE handle() const { return handle_; }

private:
    HANDLE handle_ = nullptr;
};

// The worker's box and the closing box, told apart by the thread that shows each, from
// the last two boxes in the order they came.
struct LastTwoBoxes {
    Box worker, closing;
    bool workerFirst = false;
};
LastTwoBoxes TellApart(const Box& first, const Box& second);

struct ThreadTimes {
    ULONGLONG created = 0;  // system time, in 100 ns
    ULONGLONG cpu = 0;      // user and kernel time together, in 100 ns
};
bool TimesOf(HANDLE thread, ThreadTimes& times);

// A process's creation and, once it has ended, its end, as system times in 100 ns.
struct ProcessTimes {
    ULONGLONG created = 0, ended = 0;
};
bool ProcessTimesOf(HANDLE process, ProcessTimes& times);

// The system time now, in 100 ns, on the clock that thread creation times use.
ULONGLONG SystemTimeNow();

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
