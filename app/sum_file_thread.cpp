// The worker: sums the numbers of the data file and shows the result.
#include <fstream>

#include <windows.h>

#include "number_reader.h"
#include "result_text.h"
#include "threads.h"

namespace {

constexpr char kCaption[] = "Thread";
constexpr char kCannotOpen[] = "Imposs\xEDvel abrir o arquivo";  // "Impossível abrir o arquivo"

DWORD ShowAndReturn(const char* text, DWORD result)
{
    MessageBoxA(nullptr, text, kCaption, MB_OK);
    return result;
}

}  // namespace

DWORD WINAPI SumFileThread(LPVOID pathText)
{
    // An exception leaving a thread's start routine would end the whole process.
    try {
        std::ifstream file(static_cast<const char*>(pathText));
        if (!file) return ShowAndReturn(kCannotOpen, 1);

        // On the worker's stack, which has the executable's 32 MiB reserve.
        char block[kProgramBlockSize];
        const SumOutcome outcome = SumNumbers(file, block, sizeof block);

        char message[kMessageBufferSize];
        if (outcome.invalid) {
            FormatInvalidLine(message, sizeof message, outcome.invalidLine);
            return ShowAndReturn(message, 1);
        }
        FormatSum(message, sizeof message, outcome.total);
        // The file stays open while the sum is on screen and closes with `file`.
        return ShowAndReturn(message, 0);
    } catch (...) {
        return 1;
    }
}
