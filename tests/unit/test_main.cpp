// The tests' main: GoogleTest's, once the thread that GoogleTest starts for itself runs.
//
// On Windows, GoogleTest starts a thread to watch the main thread the first time a test
// keeps data per thread (a SCOPED_TRACE, or a failure). A short test may then end the
// process while that thread is still starting, and 32-bit Wine 8 ends a thread in that
// state with a fault in its own signal handler: the process dies of SIGSEGV after its
// tests passed. So the watcher is started here, before any test, and the tests begin
// once it has gone through the loader's thread callbacks, which come after Wine's
// start-up of the thread.
#include "test_main.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include <windows.h>

namespace {

// Shared with the loader's callback below, which has no other way to reach them.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<std::size_t> startedThreads{0};
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<HANDLE> threadStarted{nullptr};

void NTAPI OnThreadEvent(PVOID /*module*/, DWORD reason, PVOID /*reserved*/)
{
    if (reason == DLL_THREAD_ATTACH) {
        ++startedThreads;
        const HANDLE started = threadStarted;
        if (started != nullptr) SetEvent(started);
    } else if (reason == DLL_THREAD_DETACH) {
        --startedThreads;
    }
}

// Set once, from the command line, before any test runs.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
const ScanLevel* testedLevel = nullptr;

// What CTest takes for a test that was skipped.
constexpr int kSkipped = 77;

// Far more than a thread takes to start on a loaded machine, far less than a test may take.
constexpr DWORD kThreadStartTimeoutMs = 30000;

// A fault in a test (a floating-point exception left unmasked by a fault in the reader,
// say) ends the process at once with the test's name, instead of waiting for a debugger.
LONG WINAPI EndOnUnhandledException(EXCEPTION_POINTERS* exception)
{
    const testing::TestInfo* const test = testing::UnitTest::GetInstance()->current_test_info();
    std::fprintf(stderr, "exception 0x%08lX in %s.%s\n", exception->ExceptionRecord->ExceptionCode,
                 test != nullptr ? test->test_suite_name() : "no test", test != nullptr ? test->name() : "");
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

// The loader calls every callback that the C runtime's TLS directory lists: those placed
// between its .CRT$XLA and .CRT$XLZ.
extern "C" {
extern const PIMAGE_TLS_CALLBACK testsThreadCallback;
__attribute__((section(".CRT$XLF"), used)) const PIMAGE_TLS_CALLBACK testsThreadCallback = OnThreadEvent;
}

std::size_t StartedThreads() { return startedThreads; }

const ScanLevel& TestedScanLevel() { return testedLevel != nullptr ? *testedLevel : FastestScanLevel(); }

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    SetUnhandledExceptionFilter(EndOnUnhandledException);
    constexpr char kLevelOption[] = "--scan-level=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kLevelOption, sizeof kLevelOption - 1) != 0) {
            std::fprintf(stderr, "unknown argument %s\n", argv[i]);
            return 2;
        }
        const char* const name = argv[i] + sizeof kLevelOption - 1;
        for (const ScanLevel& level : kScanLevels)
            if (std::strcmp(level.name, name) == 0) testedLevel = &level;
        if (testedLevel == nullptr) {
            std::fprintf(stderr, "no copy of the fast path named %s (sse2, ssse3, sse41)\n", name);
            return 2;
        }
        if (!testedLevel->supported()) {
            std::printf("this processor does not run the %s copy of the fast path: skipped\n", name);
            return kSkipped;
        }
    }
    const HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (started == nullptr) {
        std::fprintf(stderr, "cannot create an event (error %lu)\n", GetLastError());
        return 1;
    }
    threadStarted = started;
    {
        SCOPED_TRACE("starts GoogleTest's watcher thread");
    }
    if (WaitForSingleObject(started, kThreadStartTimeoutMs) != WAIT_OBJECT_0) {
        std::fprintf(stderr, "GoogleTest's watcher thread did not start within %lu ms\n", kThreadStartTimeoutMs);
        return 1;
    }
    return RUN_ALL_TESTS();
}
