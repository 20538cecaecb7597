/*
 * A transfer that moves fewer bytes than asked counts as a failure, for reads and writes alike.
 */
#include "remote_memory.h"

bool ReadRemote(HANDLE process, ULONG_PTR address, void* data, std::size_t size)
{
    SIZE_T got = 0;
    return ReadProcessMemory(process, reinterpret_cast<LPCVOID>(address), data, size, &got) && got == size;
}

bool WriteRemote(HANDLE process, ULONG_PTR address, const void* data, std::size_t size)
{
    auto* at = reinterpret_cast<void*>(address);
    DWORD old = 0;
    if (!VirtualProtectEx(process, at, size, PAGE_EXECUTE_READWRITE, &old)) return false;
    SIZE_T written = 0;
    const bool ok = WriteProcessMemory(process, at, data, size, &written) && written == size;
    // The old protection goes back even after a failed write, which is why the result is kept in a
    // variable until the end.
    VirtualProtectEx(process, at, size, old, &old);
    FlushInstructionCache(process, at, size);
    return ok;
}

ULONG_PTR AllocateRemoteCode(HANDLE process, std::size_t size)
{
    return reinterpret_cast<ULONG_PTR>(
        VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
}
