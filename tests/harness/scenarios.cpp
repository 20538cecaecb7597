// Each scenario runs the shipped executable once and checks one behaviour of it.
#include "scenarios.h"

#include <windows.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "call_recorder.h"
#include "data_file.h"
#include "driven_program.h"
#include "import_patch.h"
#include "planted_faults.h"
#include "program_texts.h"
#include "report.h"

namespace {

constexpr DWORD kBoxTimeoutMs = 60000;  // Wine's start and the count both fit well inside
constexpr DWORD kExitTimeoutMs = 10000;
constexpr DWORD kQuietPeriodMs = 1500;  // long enough for a wrong box to show up

const std::string kSumOfOneTwoThree = "A soma \xE9: 6.000000";

// The worker's thread result.
constexpr DWORD kWorkerSucceeded = 0;
constexpr DWORD kWorkerFailed = 1;

// ": why" when there is a reason to give.
std::string Because(const std::string& why) { return why.empty() ? "" : ": " + why; }

std::string Describe(const Box& box)
{
    return "[" + Utf8FromCp1252(box.caption) + "] " + Utf8FromCp1252(box.text) +
           (box.fromMainThread ? " (main thread)" : " (other thread)");
}

// A box with this caption and text, from the main thread or another, with no owner
// window, one OK button and no icon.
void ExpectBox(Report& report, const Box& box, const std::string& caption, const std::string& text, bool fromMainThread)
{
    const std::string expected = "[" + Utf8FromCp1252(caption) + "] " + Utf8FromCp1252(text);
    report.Check(
        box.caption == caption && box.text == text,
        "box " + expected + (box.caption == caption && box.text == text ? "" : ", but it was " + Describe(box)));
    report.Check(box.fromMainThread == fromMainThread,
                 std::string("shown by ") + (fromMainThread ? "the main thread" : "another thread"));
    report.Check(!box.hasOwner, "no owner window");
    report.Check(box.okButtonOnly, "one OK button only (" + std::to_string(box.visibleButtons) + " visible buttons)");
    report.Check(!box.showsIcon, "no icon");
}

bool Next(Report& report, DrivenProgram& program, Box& box, const std::string& what, DWORD timeoutMs = kBoxTimeoutMs)
{
    return report.Check(program.NextBox(box, timeoutMs), "a box comes: " + what);
}

// Greeting and announcement, each answered; false if either is missing. The hooks run
// while the box stands, just before it is answered; a hook returning false ends the run.
bool PassTheFirstTwoBoxes(Report& report, DrivenProgram& program, const std::function<bool()>& whileGreeting = nullptr,
                          const std::function<void()>& whileAnnouncement = nullptr)
{
    Box box;
    if (!Next(report, program, box, "the greeting")) return false;
    ExpectBox(report, box, kMainCaption, kGreeting, true);
    if (whileGreeting && !whileGreeting()) return false;
    program.Answer(box);
    if (!Next(report, program, box, "the announcement")) return false;
    ExpectBox(report, box, kMainCaption, kAnnouncement, true);
    if (whileAnnouncement) whileAnnouncement();
    program.Answer(box);
    return true;
}

// The worker's box and the closing box, in whatever order they come.
bool CollectLastTwoBoxes(Report& report, DrivenProgram& program, Box& worker, Box& closing)
{
    Box first, second;
    if (!Next(report, program, first, "the worker's result or the closing message")) return false;
    if (!Next(report, program, second, "the other of the two")) return false;
    const LastTwoBoxes last = TellApart(first, second);
    worker = last.worker;
    closing = last.closing;
    report.Note(std::string("the worker's box came ") + (last.workerFirst ? "first" : "second"));
    return true;
}

void ExpectExit(Report& report, DrivenProgram& program, DWORD expected)
{
    DWORD status = 0;
    const bool exited = program.Exited(kExitTimeoutMs, status);
    report.Check(exited, "the process ends");
    if (exited)
        report.Check(status == expected, "exit status " + std::to_string(expected) +
                                             (status == expected ? "" : ", but it was " + std::to_string(status)));
}

// After the last answer: the process ends with `expected` and shows nothing more first.
void ExpectEndWithoutAnotherBox(Report& report, DrivenProgram& program, DWORD expected)
{
    bool newBox = false;
    WaitFor([&] { return !program.Running() || (newBox = program.NewBoxShown()); }, kExitTimeoutMs);
    report.Check(!newBox, "no box after it");
    ExpectExit(report, program, expected);
}

bool Written(Report& report, bool written) { return report.Check(written, "the data file prepared"); }

// A scenario on a data file that holds `content`: `checks` runs once it is written.
// Returns the scenario's status.
int OnDataFile(const std::string& content, const std::function<void(Report&)>& checks)
{
    Report report;
    if (Written(report, WriteDataFile(content))) checks(report);
    return report.ExitCode();
}

// The tests run in a 32-bit prefix and in a 64-bit one, where a 32-bit program runs under
// WoW64 as on 64-bit Windows; HARNESS_PREFIX says which one this run must be in.
bool InTheExpectedPrefix(Report& report, const DrivenProgram& program)
{
    const char* expected = std::getenv("HARNESS_PREFIX");
    if (expected == nullptr) return true;
    BOOL wow64 = FALSE;
    if (!report.Check(IsWow64Process(program.process(), &wow64) != FALSE, "WoW64 state known")) return false;
    const std::string actual = wow64 ? "wow64" : "win32";
    return report.Check(actual == expected,
                        std::string("the program runs in a ") + expected + " prefix (" + actual + ")");
}

// A fault planted in the program at its entry point, before any code of its own runs.
using Fault = std::function<bool(DrivenProgram& program, ULONG_PTR imageBase, std::string& why)>;

// How a scenario starts the program, each part by its name; left as they are, a plain
// start with an empty command line.
struct Launch {
    std::string commandTail;        // what follows the program's name on its command line
    std::optional<WORD> showState;  // the show state in its start-up information
    Fault fault;
};

bool Started(Report& report, DrivenProgram& program, const std::string& exe, const Launch& launch = {})
{
    if (launch.fault) {
        std::string why;
        const bool started = program.StartStoppedAtEntry(
            exe, [&](ULONG_PTR base) { return launch.fault(program, base, why); }, launch.commandTail,
            launch.showState);
        return report.Check(started, "the program starts with the fault planted" + Because(why)) &&
               InTheExpectedPrefix(report, program);
    }
    return report.Check(program.Start(exe, launch.commandTail, launch.showState), "the program starts") &&
           InTheExpectedPrefix(report, program);
}

// From the start to the moment the worker's box and the closing box both stand.
bool ReachTheLastTwoBoxes(Report& report, DrivenProgram& program, const std::string& exe, Box& worker, Box& closing,
                          const Launch& launch = {})
{
    return Started(report, program, exe, launch) && PassTheFirstTwoBoxes(report, program) &&
           CollectLastTwoBoxes(report, program, worker, closing);
}

// The usual end: the worker's box answered, then the closing message, and the program
// ends with status 0.
void AnswerBothAndExpectExit(Report& report, DrivenProgram& program, const Box& worker, const Box& closing)
{
    program.Answer(worker);
    program.Answer(closing);
    ExpectExit(report, program, 0);
}

// Once its box is answered, the worker ends with `expected` as the thread's exit code.
void ExpectWorkerResult(Report& report, DrivenProgram& program, const Box& worker, DWORD expected)
{
    const WatchedThread thread(worker.thread);
    report.Check(thread.Opened(), "the worker's thread can be watched");
    program.Answer(worker);
    DWORD code = 0;
    const bool ended = thread.Ended(kExitTimeoutMs, code);
    report.Check(ended, "the worker ends once its box is answered");
    if (ended)
        report.Check(code == expected, "the worker's exit code is " + std::to_string(expected) +
                                           (code == expected ? "" : ", but it was " + std::to_string(code)));
}

// A whole run in which the worker shows `workerText` and ends with `workerResult`,
// answered worker first.
void WholeRun(Report& report, const std::string& exe, const std::string& workerText, DWORD workerResult,
              const Launch& launch = {})
{
    DrivenProgram program;
    Box worker, closing;
    if (ReachTheLastTwoBoxes(report, program, exe, worker, closing, launch)) {
        ExpectBox(report, worker, kWorkerCaption, workerText, false);
        ExpectBox(report, closing, kMainCaption, kWaitOver, true);
        ExpectWorkerResult(report, program, worker, workerResult);
        report.Check(!WaitFor([&] { return program.NewBoxShown(); }, kQuietPeriodMs), "no further box");
        program.Answer(closing);
        ExpectExit(report, program, 0);
    }
}

}  // namespace

int ShowsSumAndClosingMessage(const std::string& exe)
{
    return OnDataFile("1 2 3\n", [&](Report& report) { WholeRun(report, exe, kSumOfOneTwoThree, kWorkerSucceeded); });
}

int ReportsMissingDataFile(const std::string& exe)
{
    Report report;
    RemoveDataFile();
    if (Written(report, GetFileAttributesA(kDataFilePath) == INVALID_FILE_ATTRIBUTES))
        WholeRun(report, exe, kCannotOpen, kWorkerFailed);
    return report.ExitCode();
}

int ReportsInvalidContent(const std::string& exe)
{
    return OnDataFile("1 2\nabc\n", [&](Report& report) {
        WholeRun(report, exe, "O arquivo cont\xE9m um valor inv\xE1lido na linha 2", kWorkerFailed);
    });
}

int IgnoresCommandLine(const std::string& exe)
{
    return OnDataFile("1 2 3\n", [&](Report& report) {
        Launch launch;
        launch.commandTail = R"(/x "a b" --help 123 C:\outro.txt)";
        launch.showState = SW_HIDE;
        WholeRun(report, exe, kSumOfOneTwoThree, kWorkerSucceeded, launch);
    });
}

int ExitStatusWhenWorkerCannotStart(const std::string& exe)
{
    return OnDataFile("1 2 3\n", [&](Report& report) {
        DrivenProgram program;
        // While the greeting stands the loader has bound the imports: CreateThread's slot
        // now holds where the call goes.
        const auto breakCreateThread = [&] {
            std::string why;
            return report.Check(MakeImportReturnZero(program.process(), "kernel32.dll", "CreateThread", 24, why),
                                "CreateThread made to fail in the running program" + Because(why));
        };
        if (!Started(report, program, exe) || !PassTheFirstTwoBoxes(report, program, breakCreateThread)) return;
        Box box;
        if (!Next(report, program, box, "the failure message")) return;
        ExpectBox(report, box, kMainCaption, kCreationFailed, true);
        report.Check(!WaitFor([&] { return program.NewBoxShown(); }, kQuietPeriodMs),
                     "no worker box and no closing message while it stands");
        program.Answer(box);
        ExpectEndWithoutAnotherBox(report, program, 1);
    });
}

int EndsWithWorkerBoxStillShown(const std::string& exe)
{
    return OnDataFile("1 2 3\n", [&](Report& report) {
        DrivenProgram program;
        Box worker, closing;
        if (!ReachTheLastTwoBoxes(report, program, exe, worker, closing)) return;
        ExpectBox(report, worker, kWorkerCaption, kSumOfOneTwoThree, false);
        ExpectBox(report, closing, kMainCaption, kWaitOver, true);
        program.Answer(closing);  // the worker's box stays unanswered
        ExpectExit(report, program, 0);
        report.Check(!IsWindow(worker.window), "the worker's box is gone with the process");
    });
}

int EndsWhileWorkerStillReads(const std::string& exe)
{
    Report report;
    if (!Written(report, WriteLongDataFile())) return report.ExitCode();
    DrivenProgram program;
    Box closing;
    if (Started(report, program, exe) && PassTheFirstTwoBoxes(report, program) &&
        Next(report, program, closing, "the closing message")) {
        ExpectBox(report, closing, kMainCaption, kWaitOver, true);
        report.Check(DataFileSharingViolation(), "the worker still holds the data file open");
        report.Check(!program.NewBoxShown(), "no sum yet");
        program.Answer(closing);
        ExpectEndWithoutAnotherBox(report, program, 0);
    }
    RemoveDataFile();  // no need to keep its hundreds of megabytes
    return report.ExitCode();
}

int KeepsFileOpenWhileSumShown(const std::string& exe)
{
    return OnDataFile("1 2 3\n", [&](Report& report) {
        DrivenProgram program;
        Box worker, closing;
        if (!ReachTheLastTwoBoxes(report, program, exe, worker, closing)) return;
        ExpectBox(report, worker, kWorkerCaption, kSumOfOneTwoThree, false);
        report.Check(DataFileSharingViolation(),
                     "while the sum is shown an exclusive open fails with a sharing violation");
        program.Answer(worker);
        report.Check(WaitFor([] { return DataFileOpensExclusively(); }, kExitTimeoutMs),
                     "once it is answered the file is closed");
        program.Answer(closing);
        ExpectExit(report, program, 0);
    });
}

int TouchesNoFileBeforeTheWorker(const std::string& exe)
{
    return OnDataFile("1 2 3\n", [&](Report& report) {
        // Held with no sharing until just before the announcement is answered: a worker
        // that opened the file any earlier would find it locked and show no sum.
        DataFileHold hold;
        if (!report.Check(hold.TakeExclusively(), "the data file held open without sharing")) return;
        DrivenProgram program;
        if (!Started(report, program, exe) || !PassTheFirstTwoBoxes(report, program, nullptr, [&] { hold.Release(); }))
            return;
        Box worker, closing;
        if (!CollectLastTwoBoxes(report, program, worker, closing)) return;
        ExpectBox(report, worker, kWorkerCaption, kSumOfOneTwoThree, false);
        AnswerBothAndExpectExit(report, program, worker, closing);
    });
}

int EndsTheDataAtCtrlZ(const std::string& exe)
{
    // Text mode: what follows the Ctrl-Z, invalid text included, is not data.
    return OnDataFile("1 2\x1A 3 x",
                      [&](Report& report) { WholeRun(report, exe, "A soma \xE9: 3.000000", kWorkerSucceeded); });
}

int SumsFileOthersHoldForReading(const std::string& exe)
{
    return OnDataFile("1 2 3\n", [&](Report& report) {
        // Another program reads it and lets others only read: an open for writing would fail.
        DataFileHold hold;
        if (report.Check(hold.TakeSharingReadingOnly(), "the data file held open, shared for reading only"))
            WholeRun(report, exe, kSumOfOneTwoThree, kWorkerSucceeded);
    });
}

int CountsOnTheMainThreadAfterStartingTheWorker(const std::string& exe)
{
    return OnDataFile("1 2 3\n", [&](Report& report) {
        DrivenProgram program;
        ThreadTimes atAnnouncement;
        ULONGLONG answered = 0;
        const auto beforeTheAnswer = [&] {
            TimesOf(program.mainThreadHandle(), atAnnouncement);
            answered = SystemTimeNow();
        };
        Box worker, closing;
        if (!Started(report, program, exe) || !PassTheFirstTwoBoxes(report, program, nullptr, beforeTheAnswer) ||
            !CollectLastTwoBoxes(report, program, worker, closing))
            return;

        ThreadTimes main, created;
        const WatchedThread workerThread(worker.thread);
        if (report.Check(TimesOf(program.mainThreadHandle(), main) && workerThread.Opened() &&
                             TimesOf(workerThread.handle(), created),
                         "the threads' times can be read")) {
            // 420,400,700 increments, each depending on the one before, take far longer
            // than this on any processor.
            constexpr ULONGLONG kLeastCountCpuMs = 50;
            const ULONGLONG countCpuMs = (main.cpu - atAnnouncement.cpu) / 10000;
            report.Check(countCpuMs >= kLeastCountCpuMs,
                         "the main thread counted: " + std::to_string(countCpuMs) +
                             " ms of processor time between the announcement and the closing message (at least " +
                             std::to_string(kLeastCountCpuMs) + ")");
            // Created first, then the count: the creation lies early in the wait.
            const ULONGLONG waitMs = (closing.seenAt - answered) / 10000;
            const long long createdMs =
                (static_cast<long long>(created.created) - static_cast<long long>(answered)) / 10000;
            report.Check(createdMs < static_cast<long long>(waitMs / 2),
                         "the worker was created " + std::to_string(createdMs) + " ms after the answer, early in the " +
                             std::to_string(waitMs) + " ms until the closing message");
        }
        AnswerBothAndExpectExit(report, program, worker, closing);
    });
}

int CallsThePlatformWithTheStatedArguments(const std::string& exe)
{
    return OnDataFile("1 2 3\n", [&](Report& report) {
        DrivenProgram program;
        CallRecorder recorder;
        ULONG_PTR imageBase = 0;
        std::string why;
        const bool started = program.StartStoppedAtEntry(exe, [&](ULONG_PTR base) {
            imageBase = base;
            return recorder.Install(program.process(), base, why);
        });
        Box worker, closing;
        if (!report.Check(started, "the program starts with its calls watched" + Because(why)) ||
            !InTheExpectedPrefix(report, program) || !PassTheFirstTwoBoxes(report, program) ||
            !CollectLastTwoBoxes(report, program, worker, closing))
            return;

        RecordedCalls calls;
        if (report.Check(recorder.Read(calls, why), "the recorded calls read" + Because(why))) {
            const DWORD imageSize = ImageSize(program.process(), imageBase);
            const auto inImage = [&](DWORD address) { return address >= imageBase && address - imageBase < imageSize; };
            const ThreadCreation& t = calls.lastCreation;
            report.Check(calls.threadCreations == 1,
                         "CreateThread called once (" + std::to_string(calls.threadCreations) + ")");
            report.Check(t.security == 0, "no security attributes");
            report.Check(t.stackSize == 0,
                         "stack size 0, the executable's default (" + std::to_string(t.stackSize) + ")");
            report.Check(t.flags == 0, "creation flags 0: running at once (" + std::to_string(t.flags) + ")");
            report.Check(t.threadId != 0, "an address for the thread identifier");
            report.Check(inImage(t.startRoutine), "the start routine is the program's own code");
            report.Check(inImage(t.parameter), "the parameter points into the image's own storage, not a stack");
            report.Check(t.parameterText == std::string(kDataFilePath) + '\0',
                         "the parameter holds C:\\teste.txt and its zero when the thread is created (" +
                             Utf8FromCp1252(t.parameterText.substr(0, t.parameterText.find('\0'))) + ")");
            report.Check(calls.boxes.size() == 4,
                         "four message boxes asked for (" + std::to_string(calls.boxes.size()) + ")");
            for (std::size_t i = 0; i < calls.boxes.size(); ++i) {
                const BoxCall& b = calls.boxes[i];
                report.Check(b.owner == 0 && b.style == MB_OK,
                             "box call " + std::to_string(i + 1) +
                                 ": no owner window and the style MB_OK alone (owner " + std::to_string(b.owner) +
                                 ", style " + std::to_string(b.style) + ")");
            }
        }
        AnswerBothAndExpectExit(report, program, worker, closing);
    });
}

namespace {

// The C runtime's read fails after `goodReads` calls.
int ReportsReadError(const std::string& exe, DWORD goodReads)
{
    // A file that takes more reads than that, each read cutting into its numbers.
    const std::string content = goodReads == 0   ? "5\n"
                                : goodReads == 1 ? std::string(262139, ' ') + "123456789"
                                                 : [] {
                                                       std::string lines;
                                                       for (int k = 0; k < 1048576; ++k) lines += "1\n";
                                                       return lines;
                                                   }();
    return OnDataFile(content, [&](Report& report) {
        Launch launch;
        launch.fault = [goodReads](DrivenProgram& program, ULONG_PTR base, std::string& why) {
            return FailReadsAfter(program.process(), base, goodReads, why);
        };
        WholeRun(report, exe, kCannotRead, kWorkerFailed, launch);
    });
}

}  // namespace

int ReportsReadErrorOnTheFirstRead(const std::string& exe) { return ReportsReadError(exe, 0); }
int ReportsReadErrorOnTheSecondRead(const std::string& exe) { return ReportsReadError(exe, 1); }
int ReportsReadErrorOnTheThirdRead(const std::string& exe) { return ReportsReadError(exe, 2); }

int ReportsWorkerOutOfMemory(const std::string& exe)
{
    return OnDataFile("1 2 3\n", [&](Report& report) {
        Launch launch;
        // The stream's buffer is the worker's first large request: it fails once the file is open.
        launch.fault = [](DrivenProgram& program, ULONG_PTR base, std::string& why) {
            return FailWorkersFirstLargeAllocation(program.process(), base, program.mainThread(), why);
        };
        WholeRun(report, exe, kCannotRead, kWorkerFailed, launch);
    });
}
