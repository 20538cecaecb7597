/*
 * The first two boxes are photographed and answered one at a time; the last two are left standing
 * together, moved side by side and pictured once. Each picture is a handshake: a .ready file goes
 * out, then the run waits for the .done file. A failed step leaves through Abandon, and only a run
 * that gets to its end returns the program's own status.
 */
#include "photo_run.h"

#include <windows.h>

#include "driven_program.h"
#include "report.h"

namespace {

constexpr DWORD kBoxTimeoutMs = 60000;
constexpr DWORD kPhotographerTimeoutMs = 60000;
constexpr DWORD kDrawingTimeMs = 700;  // for the box to be drawn before the picture

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A .done file that is already there ends the wait at once, so the directory must hold none for
// this name beforehand.
bool Photograph(const std::string& dir, const std::string& name)
{
    Sleep(kDrawingTimeMs);
    const std::string ready = dir + "\\" + name + ".ready";
    const std::string done = dir + "\\" + name + ".done";
    HANDLE marker = CreateFileA(ready.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (marker == INVALID_HANDLE_VALUE) return false;
    // Opened with no sharing, the marker can't be read by others until this handle is closed.
    CloseHandle(marker);
    return WaitFor([&] { return FileExists(done); }, kPhotographerTimeoutMs);
}

RECT Bounds(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

}  // namespace

int RunForPhotographs(const std::string& exe, const std::string& unixOrWindowsDir)
{
    const std::string dir = WindowsPath(unixOrWindowsDir);
    DrivenProgram program;
    if (!program.Start(exe)) return Abandon("cannot start " + exe);
    Box box;
    for (const char* name : {"greeting", "announcement"}) {
        if (!program.NextBox(box, kBoxTimeoutMs)) return Abandon(std::string("no box for ") + name);
        if (!Photograph(dir, name)) return Abandon("no photograph of " + std::string(name));
        program.Answer(box);
    }
    // Neither box is answered until both have come, in whichever order.
    Box first, second;
    if (!program.NextBox(first, kBoxTimeoutMs) || !program.NextBox(second, kBoxTimeoutMs))
        return Abandon("the worker's box and the closing box did not both come");
    const LastTwoBoxes last = TellApart(first, second);
    const Box& worker = last.worker;
    const Box& closing = last.closing;

    // Both stand at the centre of the screen; put them side by side, the sum on the left.
    const RECT w = Bounds(worker.window);
    const RECT c = Bounds(closing.window);
    const int gap = 16;
    // Widths 200 and 300 make 516; on a screen 1024 wide the left box starts at 254, the right one
    // at 470.
    const int width = (w.right - w.left) + gap + (c.right - c.left);
    const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int top = w.top;
    SetWindowPos(worker.window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(closing.window, nullptr, left + (w.right - w.left) + gap, top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (!Photograph(dir, "result-and-closing")) return Abandon("no photograph of the last two boxes");

    // The closing box goes last, because its answer ends the program even while the worker's box
    // stands.
    program.Answer(worker);
    program.Answer(closing);
    DWORD status = 0;
    if (!program.Exited(kBoxTimeoutMs, status)) return Abandon("the program does not end");
    return static_cast<int>(status);
}
