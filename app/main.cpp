// Entry routine: greets, starts the worker, counts, says goodbye.
#include <cstdint>
#include <cstring>

#include <windows.h>

#include "threads.h"

namespace {

constexpr char kCaption[] = "Teste";
constexpr char kGreeting[] = "Aplicativo thread";
constexpr char kAnnouncement[] = "Vamos criar o thread!";
constexpr char kCreationFailed[] = "Falha em criar o thread!";
constexpr char kWaitOver[] = "J\xE1 esperamos bastante...";  // "Já esperamos bastante..."
constexpr char kDataFilePath[] = "C:\\teste.txt";

// The count goes on while the counter is at most this, so it makes one increment more.
constexpr std::uint32_t kLastCountBeforeEnd = 420400699u;

}  // namespace

void BusyWait()
{
    // volatile: every one of the increments is a real store, so the optimiser can
    // neither drop the loop nor replace it by its final value.
    volatile std::uint32_t counter = 0;
    do {
        counter = counter + 1;
    } while (counter <= kLastCountBeforeEnd);
}

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandTail*/, int /*showState*/)
{
    // The worker may not get the processor before this routine has returned and the
    // exit processing has begun, so the path must outlive this frame.
    static char path[sizeof kDataFilePath];

    MessageBoxA(nullptr, kGreeting, kCaption, MB_OK);
    std::memcpy(path, kDataFilePath, sizeof kDataFilePath);
    MessageBoxA(nullptr, kAnnouncement, kCaption, MB_OK);

    DWORD threadId = 0;
    const HANDLE worker = CreateThread(nullptr, 0, SumFileThread, path, 0, &threadId);
    if (worker == nullptr) {
        MessageBoxA(nullptr, kCreationFailed, kCaption, MB_OK);
        return 1;
    }

    BusyWait();
    MessageBoxA(nullptr, kWaitOver, kCaption, MB_OK);
    // The handle is deliberately left open: the worker ends with the process.
    return 0;
}
