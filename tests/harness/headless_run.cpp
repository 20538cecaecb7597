#include "headless_run.h"

#include <windows.h>
#define PSAPI_VERSION 2  // NOLINT(cppcoreguidelines-macro-usage): the header reads it as a macro
#include <psapi.h>

#include <x86intrin.h>

#include <cstdio>

#include "call_recorder.h"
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

namespace {

// The time-stamp counter and the performance counter read together, to tell how fast the
// first runs.
struct Clocks {
    ULONGLONG stamp;
    LARGE_INTEGER counter;
};

Clocks ReadClocks()
{
    Clocks now{};
    QueryPerformanceCounter(&now.counter);
    now.stamp = __rdtsc();
    return now;
}

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::string Fixed(double seconds)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", seconds);
    return text;
}

}  // namespace

int TimeWorker(const std::string& exe)
{
    DrivenProgram program;
    CallRecorder recorder;
    std::string why;
    const Clocks first = ReadClocks();
    const bool started = program.StartStoppedAtEntry(
        exe, [&](ULONG_PTR base) { return recorder.Install(program.process(), base, why); });
    if (!started) return Abandon("cannot start " + exe + " with its calls stamped: " + why);
    Box box;
    for (int i = 0; i < 2; ++i) {
        if (!program.NextBox(box, kBoxTimeoutMs) || !box.fromMainThread) return Abandon("no greeting and announcement");
        if (i == 1) break;
        program.Answer(box);
    }
    const LARGE_INTEGER answered = ReadClocks().counter;
    program.Answer(box);

    // The closing message may come first; it is left standing, or the process would end.
    Box worker;
    Box closing;
    bool haveClosing = false;
    LARGE_INTEGER seen{};
    for (;;) {
        if (!program.NextBox(box, kBoxTimeoutMs)) return Abandon("no result from the worker");
        if (!box.fromMainThread) {
            seen = ReadClocks().counter;
            worker = box;
            break;
        }
        closing = box;
        haveClosing = true;
    }
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(program.process(), &memory, sizeof memory);
    // The worker's time: from its creation to its own call for its box, both stamped in
    // the program. The box's time to appear is the system's, not the worker's.
    RecordedCalls calls;
    if (!recorder.Read(calls, why)) return Abandon(why);
    const BoxCall* call = nullptr;
    for (const BoxCall& c : calls.boxes)
        if (c.thread != program.mainThread()) call = &c;
    if (calls.threadCreations != 1 || call == nullptr) return Abandon("no stamp of the worker's creation and box");
    const Clocks last = ReadClocks();
    const double ticksPerSecond = static_cast<double>(last.stamp - first.stamp) / Seconds(first.counter, last.counter);
    Print("worker_seconds " + Fixed(static_cast<double>(call->stamp - calls.lastCreation.stamp) / ticksPerSecond));
    Print("seen_seconds " + Fixed(Seconds(answered, seen)));
    Print("peak_working_set_bytes " + std::to_string(memory.PeakWorkingSetSize));
    Print("result " + Line(worker));

    program.Answer(worker);
    if (!haveClosing && !program.NextBox(closing, kBoxTimeoutMs)) return Abandon("no closing message");
    program.Answer(closing);
    DWORD status = 0;
    if (!program.Exited(kExitTimeoutMs, status)) return Abandon("the program does not end");
    return static_cast<int>(status);
}
