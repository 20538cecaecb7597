#include "headless_run.h"

#include <windows.h>
#define PSAPI_VERSION 2  // NOLINT(cppcoreguidelines-macro-usage): the header reads it as a macro
#include <psapi.h>

#include <cstdio>

#include "driven_program.h"
#include "program_texts.h"
#include "report.h"

namespace {

// A big data file can take a while to add up; a program that shows nothing for this
// long is taken for broken.
constexpr DWORD kBoxTimeoutMs = 600000;
constexpr DWORD kExitTimeoutMs = 30000;

std::string Line(const Box& box) { return Utf8FromCp1252(box.caption) + ": " + Utf8FromCp1252(box.text); }

}  // namespace

int RunHeadless(const std::string& exe)
{
    DrivenProgram program;
    if (!program.Start(exe)) return Abandon("cannot start " + exe);
    // The closing message is printed as it comes but answered only once the worker has
    // shown its result, as someone waiting for the sum would: answered at once, it would
    // end the process before the sum of a long file.
    Box box, closing;
    bool closingWaits = false;
    bool workerShown = false;
    while (program.NextBox(box, kBoxTimeoutMs)) {
        Print(Line(box));
        if (box.fromMainThread && box.text == kWaitOver && !workerShown) {
            closing = box;
            closingWaits = true;
            continue;
        }
        program.Answer(box);
        if (!box.fromMainThread) workerShown = true;
        if (workerShown && closingWaits) {
            program.Answer(closing);
            closingWaits = false;
        }
    }
    if (closingWaits) program.Answer(closing);
    DWORD status = 0;
    if (!program.Exited(kExitTimeoutMs, status)) return Abandon("the program shows nothing and does not end");
    Print("exit status " + std::to_string(status));
    return static_cast<int>(status);
}

int TimeWorker(const std::string& exe)
{
    DrivenProgram program;
    if (!program.Start(exe)) return Abandon("cannot start " + exe);
    Box box;
    for (int i = 0; i < 2; ++i) {
        if (!program.NextBox(box, kBoxTimeoutMs) || !box.fromMainThread) return Abandon("no greeting and announcement");
        if (i == 1) break;
        program.Answer(box);
    }
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    program.Answer(box);

    // The closing message may come first; it is left standing, or the process would end.
    Box worker;
    Box closing;
    bool haveClosing = false;
    for (;;) {
        if (!program.NextBox(box, kBoxTimeoutMs)) return Abandon("no result from the worker");
        if (!box.fromMainThread) {
            QueryPerformanceCounter(&end);
            worker = box;
            break;
        }
        closing = box;
        haveClosing = true;
    }
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(program.process(), &memory, sizeof memory);

    char seconds[64];
    std::snprintf(seconds, sizeof seconds, "%.6f",
                  static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart));
    Print("worker_seconds " + std::string(seconds));
    Print("peak_working_set_bytes " + std::to_string(memory.PeakWorkingSetSize));
    Print("result " + Line(worker));

    program.Answer(worker);
    if (!haveClosing && !program.NextBox(closing, kBoxTimeoutMs)) return Abandon("no closing message");
    program.Answer(closing);
    DWORD status = 0;
    if (!program.Exited(kExitTimeoutMs, status)) return Abandon("the program does not end");
    return static_cast<int>(status);
}
