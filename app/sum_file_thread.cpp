// The worker: sums the numbers of the data file and shows the result.
#include <fstream>

#include <windows.h>

#include "number_reader.h"
#include "result_text.h"
#include "threads.h"

namespace {

constexpr char kCaption[] = "Thread";
constexpr char kCannotOpen[] = "Imposs\xEDvel abrir o arquivo";  // "Impossível abrir o arquivo"
// "Não foi possível ler o arquivo até o fim"
constexpr char kCannotRead[] = "N\xE3o foi poss\xEDvel ler o arquivo at\xE9 o fim";

DWORD ShowAndReturn(const char* text, DWORD result)
{
    MessageBoxA(nullptr, text, kCaption, MB_OK);
    return result;
}

// Everything from the open on. `file` belongs to the caller, so that it is still open
// while the box of an exception that ended the reading stands, as for every other box.
DWORD SumFile(std::ifstream& file, const char* path)
{
    file.open(path);
    if (!file.is_open()) return ShowAndReturn(kCannotOpen, 1);

    // On the worker's stack, which has the executable's 32 MiB reserve.
    char block[kProgramBlockSize];
    const SumOutcome outcome = SumNumbers(file, block, sizeof block);

    char message[kMessageBufferSize];
    switch (outcome.end) {
    case SumEnd::InvalidText:
        FormatInvalidLine(message, sizeof message, outcome.invalidLine);
        return ShowAndReturn(message, 1);
    case SumEnd::ReadError:
        // What was read is not the file's sum: showing it would pass a failure off as a result.
        return ShowAndReturn(kCannotRead, 1);
    case SumEnd::EndOfData:
        break;
    }
    FormatSum(message, sizeof message, outcome.total);
    // The file stays open while the sum is on screen and closes with `file`.
    return ShowAndReturn(message, 0);
}

}  // namespace

DWORD WINAPI SumFileThread(LPVOID pathText)
{
    // An exception leaving a thread's start routine would end the whole process, and one
    // swallowed in silence would leave the user with no answer at all.
    try {
        std::ifstream file;  // opens nothing yet
        try {
            return SumFile(file, static_cast<const char*>(pathText));
        } catch (...) {
            // The stream can fail to set itself up once the system has opened the file
            // (its buffer is allocated then): that is the reading failing.
            return ShowAndReturn(file.is_open() ? kCannotRead : kCannotOpen, 1);
        }
    } catch (...) {
        return ShowAndReturn(kCannotOpen, 1);
    }
}
