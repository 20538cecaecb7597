// Reading and writing the memory of the program the harness drives.
#pragma once

#include <windows.h>

#include <cstddef>

// All `size` bytes at `address`, or false.
bool ReadRemote(HANDLE process, ULONG_PTR address, void* data, std::size_t size);

template <typename T>
bool ReadRemote(HANDLE process, ULONG_PTR address, T& value)
{
    return ReadRemote(process, address, &value, sizeof value);
}

// Writes all `size` bytes at `address`, whatever the page's protection, which it then
// restores; code written this way is what the processor runs next.
bool WriteRemote(HANDLE process, ULONG_PTR address, const void* data, std::size_t size);

// A new block of `size` bytes that the program may read, write and run, or 0.
ULONG_PTR AllocateRemoteCode(HANDLE process, std::size_t size);
