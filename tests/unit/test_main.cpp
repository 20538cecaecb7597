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

// Far more than a thread takes to start on a loaded machine, far less than a test may take.
constexpr DWORD kThreadStartTimeoutMs = 30000;

}  // namespace

// The loader calls every callback that the C runtime's TLS directory lists: those placed
// between its .CRT$XLA and .CRT$XLZ.
extern "C" {
extern const PIMAGE_TLS_CALLBACK testsThreadCallback;
__attribute__((section(".CRT$XLF"), used)) const PIMAGE_TLS_CALLBACK testsThreadCallback = OnThreadEvent;
}

std::size_t StartedThreads() { return startedThreads; }

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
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
