#include "planted_faults.h"

#include "import_patch.h"
#include "machine_code.h"
#include "remote_memory.h"

namespace {

// Each stub's block: its code, then its data.
constexpr DWORD kCode = 0x000;
constexpr DWORD kTarget = 0x100;   // the real function
constexpr DWORD kCounter = 0x104;  // calls let through so far / whether the fault was planted
constexpr DWORD kLimit = 0x108;    // calls to let through / the main thread's identifier
constexpr DWORD kBlockSize = 0x1000;
constexpr DWORD kEio = 5;
constexpr DWORD kLargeRequest = 4096;

bool Place(HANDLE process, const Code& code, ULONG_PTR block, DWORD limit, std::string& why)
{
    if (block == 0 || !WriteRemote(process, block + kCode, code.bytes().data(), code.size()) ||
        !WriteRemote(process, block + kLimit, &limit, sizeof limit)) {
        why = "cannot place the stub in the program";
        return false;
    }
    return true;
}

}  // namespace

bool FailReadsAfter(HANDLE process, ULONG_PTR imageBase, DWORD calls, std::string& why)
{
    // The failing call sets errno as the runtime's own read does, through the program's
    // own import of _errno.
    const ULONG_PTR errnoSlot = FindImportSlot(process, imageBase, "msvcrt.dll", "_errno", why);
    if (errnoSlot == 0) return false;
    const ULONG_PTR block = AllocateRemoteCode(process, kBlockSize);
    const auto b = static_cast<DWORD>(block);
    // int _read(int fd, void* buffer, unsigned count), cdecl; only the worker reads.
    Code c;
    c.Bytes({0xA1}).Dword(b + kCounter);      // mov eax, [counter]
    c.Bytes({0x3B, 0x05}).Dword(b + kLimit);  // cmp eax, [limit]
    c.Bytes({0x73, 0x00});                    // jae fail
    const std::size_t toFail = c.size();
    c.Bytes({0xFF, 0x05}).Dword(b + kCounter);                   // inc dword [counter]
    c.Bytes({0xFF, 0x25}).Dword(b + kTarget);                    // jmp [real _read]
    c.LandShortJump(toFail);                                     // fail:
    c.Bytes({0xFF, 0x15}).Dword(static_cast<DWORD>(errnoSlot));  // call [_errno]
    c.Bytes({0xC7, 0x00}).Dword(kEio);                           // mov dword [eax], EIO
    c.Bytes({0x83, 0xC8, 0xFF});                                 // or eax, -1
    c.Bytes({0xC3});                                             // ret
    return Place(process, c, block, calls, why) &&
           RedirectImport(process, imageBase, "msvcrt.dll", "_read", block + kCode, block + kTarget, why);
}

bool FailWorkersFirstLargeAllocation(HANDLE process, ULONG_PTR imageBase, DWORD mainThread, std::string& why)
{
    const ULONG_PTR block = AllocateRemoteCode(process, kBlockSize);
    const auto b = static_cast<DWORD>(block);
    // void* malloc(size_t size), cdecl; any thread may call it.
    Code c;
    c.Bytes({0x81, 0x7C, 0x24, 0x04}).Dword(kLargeRequest);  // cmp dword [esp+4], 4096
    c.Bytes({0x72, 0x00});                                   // jb pass
    const std::size_t small = c.size();
    c.Bytes({0x64, 0xA1, 0x24, 0x00, 0x00, 0x00});  // mov eax, fs:[0x24]: this thread's id
    c.Bytes({0x3B, 0x05}).Dword(b + kLimit);        // cmp eax, [main thread]
    c.Bytes({0x74, 0x00});                          // je pass
    const std::size_t mainThreadCall = c.size();
    c.Bytes({0xB8}).Dword(1);                               // mov eax, 1
    c.Bytes({0xF0, 0x0F, 0xC1, 0x05}).Dword(b + kCounter);  // lock xadd [planted], eax
    c.Bytes({0x85, 0xC0});                                  // test eax, eax
    c.Bytes({0x75, 0x00});                                  // jnz pass: planted before
    const std::size_t plantedBefore = c.size();
    c.Bytes({0xC3});         // ret, with eax 0: NULL
    c.LandShortJump(small);  // pass:
    c.LandShortJump(mainThreadCall);
    c.LandShortJump(plantedBefore);
    c.Bytes({0xFF, 0x25}).Dword(b + kTarget);  // jmp [real malloc]
    return Place(process, c, block, mainThread, why) &&
           RedirectImport(process, imageBase, "msvcrt.dll", "malloc", block + kCode, block + kTarget, why);
}
