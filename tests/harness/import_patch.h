// Redirects imported functions of a running process: the harness's way to make a platform
// call fail, or to watch its arguments, without touching the executable file.
#pragma once

#include <windows.h>

#include <string>

// The base address of the process's executable image, or 0 (the loader must have run).
ULONG_PTR ImageBase(HANDLE process, std::string& why);

// The size of the image in memory, from its headers, or 0.
DWORD ImageSize(HANDLE process, ULONG_PTR imageBase);

// The address of the import slot that holds `function` of `dll`, or 0.
ULONG_PTR FindImportSlot(HANDLE process, ULONG_PTR imageBase, const char* dll, const char* function, std::string& why);

// Points the slot at `target`; `previous` receives where it pointed before.
bool PointImportAt(HANDLE process, ULONG_PTR slot, DWORD target, DWORD& previous, std::string& why);

// Points the slot of `function` at `stub`, and writes where it pointed before into the
// cell at `targetCell`, through which the stub calls the real function. Call it while the
// program stands still.
bool RedirectImport(HANDLE process, ULONG_PTR imageBase, const char* dll, const char* function, ULONG_PTR stub,
                    ULONG_PTR targetCell, std::string& why);

// Makes the function return 0, by pointing its slot at a stub in the process.
// `argumentBytes`: what the stdcall function pops on return (CreateThread: 24).
bool MakeImportReturnZero(HANDLE process, const char* dll, const char* function, unsigned short argumentBytes,
                          std::string& why);
