// The test process itself: it must be able to end at any moment. Under Wine, a process
// that ends while one of its threads is still starting can crash after its tests passed.
#include <cstddef>

#include <gtest/gtest.h>

#include <windows.h>

#include <tlhelp32.h>

#include "test_main.h"

namespace {

// The threads of this process, the main one included; 0 if the system cannot list them.
std::size_t ThreadsOfThisProcess()
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    std::size_t count = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more != FALSE; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    CloseHandle(snapshot);
    return count;
}

TEST(TestProcess, has_no_thread_still_starting_when_a_test_runs)
{
    const std::size_t before = ThreadsOfThisProcess();
    ASSERT_NE(before, 0u);
    {
        // A trace is kept per thread: the first one makes GoogleTest watch the thread.
        SCOPED_TRACE("a trace");
    }
    EXPECT_EQ(ThreadsOfThisProcess(), before) << "a test started a thread";
    EXPECT_EQ(before, 1 + StartedThreads()) << "a thread had not finished starting";
}

}  // namespace
