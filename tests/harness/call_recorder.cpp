#include "call_recorder.h"

#include <cstring>

#include "import_patch.h"
#include "machine_code.h"
#include "remote_memory.h"

namespace {

// The recorder's block in the program: two stubs, then what they record.
constexpr DWORD kThreadStub = 0x000;
constexpr DWORD kBoxStub = 0x100;
constexpr DWORD kThreadCalls = 0x200;      // count of CreateThread calls
constexpr DWORD kThreadArguments = 0x204;  // the six arguments of the last one
constexpr DWORD kParameterText = 0x220;    // 13 bytes at its parameter
constexpr DWORD kThreadTarget = 0x240;     // the real CreateThread
constexpr DWORD kBoxTarget = 0x244;        // the real MessageBoxA
constexpr DWORD kThreadStamp = 0x248;      // the time-stamp counter at the last CreateThread
constexpr DWORD kBoxCalls = 0x300;         // count of MessageBoxA calls
constexpr DWORD kBoxEntries = 0x304;       // {owner, style, stamp low, stamp high, thread} per call
constexpr DWORD kBoxEntrySize = 20;
constexpr DWORD kMaxBoxEntries = 16;
constexpr DWORD kBlockSize = 0x1000;
constexpr DWORD kParameterTextSize = 13;

// CreateThread(security, stackSize, start, parameter, flags, threadId), stdcall.
Code ThreadStub(DWORD block)
{
    Code c;
    c.Bytes({0x60});                                        // pushad (32 bytes)
    c.Bytes({0x0F, 0x31});                                  // rdtsc: edx:eax
    c.Bytes({0xA3}).Dword(block + kThreadStamp);            // mov [stamp], eax
    c.Bytes({0x89, 0x15}).Dword(block + kThreadStamp + 4);  // mov [stamp+4], edx
    c.Bytes({0xFF, 0x05}).Dword(block + kThreadCalls);      // inc dword [calls]
    c.Bytes({0x8D, 0x74, 0x24, 0x24});                      // lea esi, [esp+36]: the arguments
    c.Bytes({0xBF}).Dword(block + kThreadArguments);        // mov edi, arguments
    c.Bytes({0xB9}).Dword(6);                               // mov ecx, 6
    c.Bytes({0xF3, 0xA5});                                  // rep movsd
    c.Bytes({0x8B, 0x74, 0x24, 0x30});                      // mov esi, [esp+48]: the parameter
    c.Bytes({0x85, 0xF6});                                  // test esi, esi
    c.Bytes({0x74, 0x0C});                                  // jz over the copy (12 bytes)
    c.Bytes({0xBF}).Dword(block + kParameterText);          // mov edi, text
    c.Bytes({0xB9}).Dword(kParameterTextSize);              // mov ecx, 13
    c.Bytes({0xF3, 0xA4});                                  // rep movsb
    c.Bytes({0x61});                                        // popad
    c.Bytes({0xFF, 0x25}).Dword(block + kThreadTarget);     // jmp [real CreateThread]
    return c;
}

// MessageBoxA(owner, text, caption, style), stdcall; both threads may call it at once.
Code BoxStub(DWORD block)
{
    Code c;
    c.Bytes({0x50, 0x51, 0x52});                                 // push eax; push ecx; push edx
    c.Bytes({0xB8}).Dword(1);                                    // mov eax, 1
    c.Bytes({0xF0, 0x0F, 0xC1, 0x05}).Dword(block + kBoxCalls);  // lock xadd [calls], eax
    c.Bytes({0x83, 0xF8, kMaxBoxEntries - 1});                   // cmp eax, 15
    c.Bytes({0x77, 0x00});                                       // ja skip (patched below)
    const std::size_t jump = c.size();
    c.Bytes({0x6B, 0xC0, kBoxEntrySize});                   // imul eax, eax, 20
    c.Bytes({0x8B, 0x4C, 0x24, 0x10});                      // mov ecx, [esp+16]: owner
    c.Bytes({0x89, 0x88}).Dword(block + kBoxEntries);       // mov [eax+entries], ecx
    c.Bytes({0x8B, 0x4C, 0x24, 0x1C});                      // mov ecx, [esp+28]: style
    c.Bytes({0x89, 0x88}).Dword(block + kBoxEntries + 4);   // mov [eax+entries+4], ecx
    c.Bytes({0x89, 0xC1});                                  // mov ecx, eax
    c.Bytes({0x0F, 0x31});                                  // rdtsc: edx:eax
    c.Bytes({0x89, 0x81}).Dword(block + kBoxEntries + 8);   // mov [ecx+entries+8], eax
    c.Bytes({0x89, 0x91}).Dword(block + kBoxEntries + 12);  // mov [ecx+entries+12], edx
    c.Bytes({0x64, 0xA1}).Dword(0x24);                      // mov eax, fs:[0x24]: the thread's id
    c.Bytes({0x89, 0x81}).Dword(block + kBoxEntries + 16);  // mov [ecx+entries+16], eax
    c.LandShortJump(jump);
    c.Bytes({0x5A, 0x59, 0x58});                      // pop edx; pop ecx; pop eax
    c.Bytes({0xFF, 0x25}).Dword(block + kBoxTarget);  // jmp [real MessageBoxA]
    return c;
}

}  // namespace

bool CallRecorder::Install(HANDLE process, ULONG_PTR imageBase, std::string& why)
{
    process_ = process;
    block_ = AllocateRemoteCode(process, kBlockSize);
    if (block_ == 0) {
        why = "cannot place the recorder in the program";
        return false;
    }
    const auto base = static_cast<DWORD>(block_);
    const Code thread = ThreadStub(base);
    const Code box = BoxStub(base);
    if (!WriteRemote(process, block_ + kThreadStub, thread.bytes().data(), thread.size()) ||
        !WriteRemote(process, block_ + kBoxStub, box.bytes().data(), box.size())) {
        why = "cannot write the recorder's code";
        return false;
    }
    return RedirectImport(process, imageBase, "kernel32.dll", "CreateThread", block_ + kThreadStub,
                          block_ + kThreadTarget, why) &&
           RedirectImport(process, imageBase, "user32.dll", "MessageBoxA", block_ + kBoxStub, block_ + kBoxTarget, why);
}

bool CallRecorder::Read(RecordedCalls& calls, std::string& why) const
{
    unsigned char data[kBlockSize] = {};
    if (block_ == 0 || !ReadRemote(process_, block_, data, sizeof data)) {
        why = "cannot read what the recorder holds";
        return false;
    }
    const auto dword = [&](DWORD at) {
        DWORD value = 0;
        std::memcpy(&value, data + at, sizeof value);
        return value;
    };
    calls.threadCreations = dword(kThreadCalls);
    ThreadCreation& t = calls.lastCreation;
    t.security = dword(kThreadArguments);
    t.stackSize = dword(kThreadArguments + 4);
    t.startRoutine = dword(kThreadArguments + 8);
    t.parameter = dword(kThreadArguments + 12);
    t.flags = dword(kThreadArguments + 16);
    t.threadId = dword(kThreadArguments + 20);
    t.parameterText.assign(reinterpret_cast<const char*>(data + kParameterText), kParameterTextSize);
    const auto stamp = [&](DWORD at) { return static_cast<ULONGLONG>(dword(at + 4)) << 32 | dword(at); };
    t.stamp = stamp(kThreadStamp);
    calls.boxes.clear();
    const DWORD boxCalls = dword(kBoxCalls);
    for (DWORD i = 0; i < boxCalls && i < kMaxBoxEntries; ++i) {
        const DWORD entry = kBoxEntries + kBoxEntrySize * i;
        calls.boxes.push_back({dword(entry), dword(entry + 4), stamp(entry + 8), dword(entry + 16)});
    }
    if (boxCalls > kMaxBoxEntries) {
        why = "more box calls than the recorder keeps";
        return false;
    }
    return true;
}
