/*
 * Starts a program as a child process and works its message boxes through window messages. NextBox
 * polls the visible dialogs of that process, picks one whose handle is not yet in returned_,
 * records it there and describes it; Answer then posts the OK click. StartStoppedAtEntry adds a
 * short spell as debugger, so that a callback can change the loaded image before the program's own
 * code runs. The process and thread handles in info_ belong to the DrivenProgram, and its
 * destructor closes them.
 */
#include "driven_program.h"

#include <algorithm>

#include "remote_memory.h"

namespace {

constexpr int kTextIdOfMessageBox = 0xFFFF;
// Bounds each message separately, so describing one box whose thread is stuck can take several
// times this long.
constexpr DWORD kMessageTimeoutMs = 2000;

std::string ClassName(HWND window)
{
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

// WM_GETTEXT with a bound, since the window belongs to another process.
std::string WindowText(HWND window)
{
    char text[1024] = {};
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                             kMessageTimeoutMs, &copied))
        return {};
    // The reported length is capped at 1023, the characters that fit beside the terminator, so the
    // string never reaches past the buffer.
    return {text, std::min<std::size_t>(copied, sizeof text - 1)};
}

struct Search {
    DWORD process;
    std::vector<HWND> boxes;
};

BOOL CALLBACK CollectBox(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<Search*>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // #32770 is the system's window class for dialogs, message boxes included. A box exists
    // briefly before it is shown, so invisible ones are passed over until a later poll.
    if (process == search->process && IsWindowVisible(window) && ClassName(window) == "#32770")
        search->boxes.push_back(window);
    return TRUE;
}

struct Controls {
    int visibleButtons = 0;
    bool okVisible = false;
    bool iconVisible = false;
};

BOOL CALLBACK LookAtControl(HWND control, LPARAM param)
{
    auto* controls = reinterpret_cast<Controls*>(param);
    // Hidden controls count for nothing, since Describe reports what a person would see; TRUE
    // keeps the enumeration going.
    if (!IsWindowVisible(control)) return TRUE;
    const std::string name = ClassName(control);
    if (name == "Button") {
        ++controls->visibleButtons;
        if (GetDlgCtrlID(control) == IDOK) controls->okVisible = true;
    } else if (name == "Static") {
        // The box keeps its icon control even without an icon; what counts is a picture in it.
        const LONG style = GetWindowLongA(control, GWL_STYLE);
        DWORD_PTR icon = 0;
        if ((style & SS_TYPEMASK) == SS_ICON &&
            SendMessageTimeoutA(control, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &icon) && icon != 0)
            controls->iconVisible = true;
    }
    return TRUE;
}

}  // namespace

std::string WindowsPath(const std::string& path)
{
    // For example, /tmp/a.txt becomes Z:\tmp\a.txt, while C:\a.txt and an empty path come back
    // unchanged.
    if (path.empty() || path[0] != '/') return path;
    std::string windows = "Z:" + path;
    std::replace(windows.begin(), windows.end(), '/', '\\');
    return windows;
}

DrivenProgram::~DrivenProgram()
{
    if (info_.hProcess == nullptr) return;
    // The handles stay open until the process has been ended and waited for, as both steps need
    // hProcess.
    if (Running()) {
        TerminateProcess(info_.hProcess, 99);
        WaitForSingleObject(info_.hProcess, 5000);
    }
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
}

namespace {

bool CreateProgramProcess(const std::string& exe, const std::string& commandTail, std::optional<WORD> showState,
                          DWORD flags, PROCESS_INFORMATION& info)
{
    const std::string path = WindowsPath(exe);
    // The quotes keep a path with spaces together as the program name; the tail is appended as
    // given, so the caller must quote its arguments.
    std::string commandLine = "\"" + path + "\"";
    if (!commandTail.empty()) commandLine += " " + commandTail;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (showState) {
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = *showState;
    }
    // CreateProcessA takes the command line as a writable, terminated buffer, hence the copy.
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    return CreateProcessA(path.c_str(), line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &startup,
                          &info) != FALSE;
}

constexpr DWORD kDebugEventTimeoutMs = 60000;
constexpr unsigned char kBreakpoint = 0xCC;  // int3

}  // namespace

bool DrivenProgram::Start(const std::string& exe, const std::string& commandTail, std::optional<WORD> showState)
{
    return CreateProgramProcess(exe, commandTail, showState, 0, info_);
}

bool DrivenProgram::StartStoppedAtEntry(const std::string& exe, const std::function<bool(ULONG_PTR imageBase)>& atEntry,
                                        const std::string& commandTail, std::optional<WORD> showState)
{
    // As a debugger, for as long as it takes to reach the entry point: a breakpoint there
    // stops the program after the loader and before any code of its own.
    if (!CreateProgramProcess(exe, commandTail, showState, DEBUG_ONLY_THIS_PROCESS, info_)) return false;
    // Without this, Windows would kill the program if the debugging thread ended while still
    // attached.
    DebugSetProcessKillOnExit(FALSE);
    ULONG_PTR base = 0, entry = 0;
    unsigned char original = 0;
    for (;;) {
        DEBUG_EVENT event{};
        // The limit applies to each event, not to the whole start. Debug events reach only the
        // thread that created the process, so this loop must run on that thread.
        if (!WaitForDebugEvent(&event, kDebugEventTimeoutMs)) return false;
        DWORD continuation = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT: {
            const CREATE_PROCESS_DEBUG_INFO& created = event.u.CreateProcessInfo;
            // The debugger owns the file handle that comes with this event, and with each DLL load
            // below; left open, it would keep the image file in use.
            if (created.hFile != nullptr) CloseHandle(created.hFile);
            base = reinterpret_cast<ULONG_PTR>(created.lpBaseOfImage);
            entry = reinterpret_cast<ULONG_PTR>(created.lpStartAddress);
            // The byte under the breakpoint is saved before it is overwritten, because it has to
            // be put back before the program goes on. The process is stopped at this event, so the
            // entry point cannot run in between.
            if (!ReadRemote(info_.hProcess, entry, original) || !WriteRemote(info_.hProcess, entry, &kBreakpoint, 1))
                return false;
            break;
        }
        case LOAD_DLL_DEBUG_EVENT:
            if (event.u.LoadDll.hFile != nullptr) CloseHandle(event.u.LoadDll.hFile);
            break;
        case EXIT_PROCESS_DEBUG_EVENT:
            return false;
        case EXCEPTION_DEBUG_EVENT: {
            const EXCEPTION_RECORD& record = event.u.Exception.ExceptionRecord;
            // The address tells this breakpoint from the loader's, which raises the same exception
            // code elsewhere.
            const bool atOurBreakpoint = record.ExceptionCode == EXCEPTION_BREAKPOINT && entry != 0 &&
                                         reinterpret_cast<ULONG_PTR>(record.ExceptionAddress) == entry;
            if (atOurBreakpoint) {
                CONTEXT context{};
                context.ContextFlags = CONTEXT_CONTROL;
                // The original byte returns before atEntry runs, so the callback sees the image as
                // it was loaded.
                bool ok = WriteRemote(info_.hProcess, entry, &original, 1) && GetThreadContext(info_.hThread, &context);
                // After int3 the instruction pointer stands one byte past it: with the entry at
                // 0x401000, Eip is 0x401001. Setting it back makes the restored first instruction
                // run whole.
                context.Eip = static_cast<DWORD>(entry);
                ok = ok && SetThreadContext(info_.hThread, &context) && atEntry(base);
                // The event is continued and the debugger detached even if a step above failed;
                // the failure reaches the caller through ok.
                ContinueDebugEvent(event.dwProcessId, event.dwThreadId, DBG_CONTINUE);
                return DebugActiveProcessStop(info_.dwProcessId) && ok;
            }
            // The loader's own breakpoint is expected; anything else is the program's.
            if (record.ExceptionCode != EXCEPTION_BREAKPOINT) continuation = DBG_EXCEPTION_NOT_HANDLED;
            break;
        }
        default:
            break;
        }
        // The program's threads stay suspended after each event until it is continued.
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, continuation);
    }
}

std::vector<HWND> DrivenProgram::ShownBoxes() const
{
    Search search{info_.dwProcessId, {}};
    EnumWindows(CollectBox, reinterpret_cast<LPARAM>(&search));
    return search.boxes;
}

Box DrivenProgram::Describe(HWND window) const
{
    Box box;
    box.window = window;
    box.thread = GetWindowThreadProcessId(window, nullptr);
    // dwThreadId is the thread the process was created with, so a box from any other thread counts
    // as a worker's.
    box.fromMainThread = box.thread == info_.dwThreadId;
    box.caption = WindowText(window);
    HWND text = GetDlgItem(window, kTextIdOfMessageBox);
    if (text != nullptr) box.text = WindowText(text);
    box.hasOwner = GetWindow(window, GW_OWNER) != nullptr;
    Controls controls;
    EnumChildWindows(window, LookAtControl, reinterpret_cast<LPARAM>(&controls));
    box.visibleButtons = controls.visibleButtons;
    box.okButtonOnly = controls.visibleButtons == 1 && controls.okVisible;
    box.showsIcon = controls.iconVisible;
    return box;
}

bool DrivenProgram::NewBoxShown()
{
    const std::vector<HWND> shown = ShownBoxes();
    // This only looks: the box is not added to returned_, so NextBox can still return it.
    return std::any_of(shown.begin(), shown.end(), [&](HWND window) { return returned_.count(window) == 0; });
}

bool DrivenProgram::NextBox(Box& box, DWORD timeoutMs)
{
    HWND found = nullptr;
    // The end of the program also ends the wait, with found still null, so the caller gets false
    // at once and not after the full timeout.
    const bool shown = WaitFor(
        [&] {
            for (HWND window : ShownBoxes()) {
                if (returned_.count(window) == 0) {
                    found = window;
                    return true;
                }
            }
            return !Running();
        },
        timeoutMs);
    if (!shown || found == nullptr) return false;
    // Read before Describe, whose messages to the box may take seconds and would make the sighting
    // look late.
    const ULONGLONG seenAt = SystemTimeNow();
    returned_.insert(found);
    box = Describe(found);
    box.seenAt = seenAt;
    return true;
}

ULONGLONG DrivenProgram::Answer(const Box& box) const
{
    // A window handle can be reused once its box is gone: never answer another program's.
    DWORD owner = 0;
    GetWindowThreadProcessId(box.window, &owner);
    const ULONGLONG answeredAt = SystemTimeNow();
    // Posted, not sent, so Answer does not wait for the box to close; a caller that needs the
    // effect must wait for it.
    if (owner == info_.dwProcessId) PostMessageA(box.window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return answeredAt;
}

bool DrivenProgram::Exited(DWORD timeoutMs, DWORD& status) const
{
    if (WaitForSingleObject(info_.hProcess, timeoutMs) != WAIT_OBJECT_0) return false;
    return GetExitCodeProcess(info_.hProcess, &status) != FALSE;
}

// A wait of zero only asks for the state; with no process started the wait fails instead of timing
// out, which gives false.
bool DrivenProgram::Running() const { return WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT; }

// SYNCHRONIZE is for the wait in Ended, the query right for the exit code and times. An open
// handle keeps both readable after the thread has ended.
WatchedThread::WatchedThread(DWORD id) : handle_(OpenThread(SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, id)) {}

WatchedThread::~WatchedThread()
{
    if (handle_ != nullptr) CloseHandle(handle_);
}

bool WatchedThread::Ended(DWORD timeoutMs, DWORD& exitCode) const
{
    return handle_ != nullptr && WaitForSingleObject(handle_, timeoutMs) == WAIT_OBJECT_0 &&
           GetExitCodeThread(handle_, &exitCode) != FALSE;
}

namespace {

// The halves are joined by shifting: high 1 and low 5 give 4294967296 + 5 = 4294967301.
ULONGLONG FromFileTime(const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

}  // namespace

LastTwoBoxes TellApart(const Box& first, const Box& second)
{
    // Only the first box's thread decides, so the caller must pass one box from each thread.
    const bool workerFirst = !first.fromMainThread;
    return {workerFirst ? first : second, workerFirst ? second : first, workerFirst};
}

bool TimesOf(HANDLE thread, ThreadTimes& times)
{
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetThreadTimes(thread, &created, &exited, &kernel, &user)) return false;
    times.created = FromFileTime(created);
    times.cpu = FromFileTime(kernel) + FromFileTime(user);
    return true;
}

bool ProcessTimesOf(HANDLE process, ProcessTimes& times)
{
    FILETIME created{}, ended{}, kernel{}, user{};
    if (!GetProcessTimes(process, &created, &ended, &kernel, &user)) return false;
    times.created = FromFileTime(created);
    times.ended = FromFileTime(ended);
    return true;
}

ULONGLONG SystemTimeNow()
{
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return FromFileTime(now);
}
