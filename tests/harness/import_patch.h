// Makes one imported function of a running process fail, by pointing its import slot
// at a stub in that process that returns 0.
#pragma once

#include <windows.h>

#include <string>

// `argumentBytes`: what the stdcall function pops on return (CreateThread: 24).
// On failure `why` says what went wrong.
bool MakeImportReturnZero(HANDLE process, const char* dll, const char* function,
                          unsigned short argumentBytes, std::string& why);
