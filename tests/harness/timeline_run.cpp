/*
 * Drives one run of a two-threaded program through its message boxes and turns what was seen into
 * a CSV of timed events. One loop takes in a new box, then answers those that have stood long
 * enough, so several can be open at once. Answers feed back into the loop: the announcement's
 * marks the start of the count, and the worker's releases the closing box. Box events are made
 * only after the process has ended, because an unanswered box takes the process's end as its own.
 */
#include "timeline_run.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "data_file.h"
#include "driven_program.h"
#include "program_texts.h"
#include "report.h"

namespace {

constexpr DWORD kBoxTimeoutMs = 600000;  // a big file can take a while to add up
constexpr DWORD kExitTimeoutMs = 30000;
constexpr ULONGLONG kHoldMs = 400;  // how long a box stands before it is answered
constexpr ULONGLONG kTicksPerMs = 10000;

struct Event {
    std::string lane, kind;
    ULONGLONG start = 0, end = 0;  // system time, in 100 ns
    std::string text;
};

struct Shown {
    Box box;
    bool answered = false;
    ULONGLONG answeredAt = 0;
};

// The thread is checked too, so a worker's box with the same text is not held back.
bool IsClosing(const Box& box) { return box.fromMainThread && box.text == kWaitOver; }

// A CSV field: quoted, with its quotes doubled.
std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    // The text say "hi" becomes "say ""hi""", and commas or line breaks inside stay within the one
    // field.
    for (const char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// Milliseconds from `origin`, to a tenth.
std::string Ms(ULONGLONG at, ULONGLONG origin)
{
    char text[32];
    // `at` must not come before `origin`: the difference is unsigned and would wrap. 12345 ticks
    // of 100 ns give 1.2.
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(at - origin) / kTicksPerMs);
    return text;
}

bool Write(const std::string& path, const std::vector<Event>& events, ULONGLONG origin)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << "lane,kind,start_ms,end_ms,text\n";
    for (const Event& e : events)
        file << e.lane << ',' << e.kind << ',' << Ms(e.start, origin) << ',' << Ms(e.end, origin) << ','
             << Quoted(e.text) << '\n';
    // Closing flushes what is still buffered, so a failed last write shows in the check below.
    file.close();
    return !file.fail();
}

}  // namespace

int RunTimeline(const std::string& exe, const std::string& dataFile, const std::string& csvPath)
{
    if (!CopyToDataFile(dataFile)) return Abandon("cannot put " + dataFile + " in place as C:\\teste.txt");
    DrivenProgram program;
    if (!program.Start(exe)) return Abandon("cannot start " + exe);
    std::vector<Shown> shown;
    std::vector<Event> events;
    ULONGLONG announcementAnswered = 0;
    bool workerAnswered = false;
    const ULONGLONG deadline = GetTickCount64() + kBoxTimeoutMs;
    while (program.Running() && GetTickCount64() < deadline) {
        Box box;
        if (program.NextBox(box, 1)) {
            shown.push_back({box, false, 0});
            if (!box.fromMainThread) {
                // The worker exists from its creation on: its work runs from there to its box.
                const WatchedThread worker(box.thread);
                ThreadTimes times;
                if (worker.Opened() && TimesOf(worker.handle(), times))
                    events.push_back({"worker", "work", times.created, box.seenAt, "reading and adding up"});
            }
            // Zero means the announcement has not been answered yet, so the count has no start to
            // record.
            if (IsClosing(box) && announcementAnswered != 0)
                events.push_back({"main", "count", announcementAnswered, box.seenAt, "count"});
        }
        const ULONGLONG now = SystemTimeNow();
        for (Shown& s : shown) {
            // Both times are in 100 ns: a box is left alone until 400 * 10000 = 4000000 ticks
            // after it was seen.
            if (s.answered || now - s.box.seenAt < kHoldMs * kTicksPerMs) continue;
            if (IsClosing(s.box) && !workerAnswered) continue;  // it would end the process
            s.answeredAt = program.Answer(s.box);
            s.answered = true;
            if (s.box.fromMainThread && s.box.text == kAnnouncement) announcementAnswered = s.answeredAt;
            if (!s.box.fromMainThread) workerAnswered = true;
        }
    }
    DWORD status = 0;
    // Reached at the process's end or at the deadline; a program still running gets up to 30 more
    // seconds.
    if (!program.Exited(kExitTimeoutMs, status)) return Abandon("the program does not end");
    ProcessTimes process;
    if (!ProcessTimesOf(program.process(), process)) return Abandon("cannot read the process's times");
    for (const Shown& s : shown)
        events.push_back({s.box.fromMainThread ? "main" : "worker", "box", s.box.seenAt,
                          s.answered ? s.answeredAt : process.ended,
                          Utf8FromCp1252(s.box.caption) + ": " + Utf8FromCp1252(s.box.text)});
    events.push_back(
        {"process", "end", process.ended, process.ended, "process ends, status " + std::to_string(status)});
    if (!Write(csvPath, events, process.created)) return Abandon("cannot write " + csvPath);
    return static_cast<int>(status);
}
