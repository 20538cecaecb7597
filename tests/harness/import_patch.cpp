/*
 * Finds and changes entries in the import address table of another 32-bit process, so that its
 * calls to a chosen DLL function land in a stub. FindImportSlot walks the import directory in the
 * target's memory and returns the address of the slot; PointImportAt swaps the pointer there and
 * hands back the old one. The loader must have filled the table first, or it would overwrite the
 * change.
 */
#include "import_patch.h"

// Must precede the include: with version 2 the header maps its functions to those in kernel32, so
// no separate psapi library is needed.
#define PSAPI_VERSION 2  // NOLINT(cppcoreguidelines-macro-usage): the header reads it as a macro
#include <psapi.h>

#include <cstring>

#include "remote_memory.h"

namespace {

std::string ReadRemoteName(HANDLE process, ULONG_PTR address)
{
    char name[128] = {};
    SIZE_T got = 0;
    // A name near the end of a mapped range may make a full read fail; shorten and retry.
    for (SIZE_T size = sizeof name - 1; size > 0; size /= 2) {
        if (ReadProcessMemory(process, reinterpret_cast<LPCVOID>(address), name, size, &got)) break;
    }
    // The search for the terminator stops at the bytes read, so a name longer than that comes back
    // cut.
    return {name, strnlen(name, got)};
}

}  // namespace

ULONG_PTR FindImportSlot(HANDLE process, ULONG_PTR base, const char* dll, const char* function, std::string& why)
{
    IMAGE_DOS_HEADER dos{};
    IMAGE_NT_HEADERS32 nt{};
    if (!ReadRemote(process, base, dos) || !ReadRemote(process, base + static_cast<ULONG_PTR>(dos.e_lfanew), nt)) {
        why = "cannot read the image headers";
        return 0;
    }
    const IMAGE_DATA_DIRECTORY imports = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (ULONG_PTR at = base + imports.VirtualAddress;; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        IMAGE_IMPORT_DESCRIPTOR descriptor{};
        // A descriptor without a name ends the table.
        if (!ReadRemote(process, at, descriptor) || descriptor.Name == 0) break;
        if (_stricmp(ReadRemoteName(process, base + descriptor.Name).c_str(), dll) != 0) continue;
        // Once the loader has run, FirstThunk holds function addresses, so the names are read from
        // OriginalFirstThunk; FirstThunk is used only where the image has no separate name table.
        const DWORD names = descriptor.OriginalFirstThunk ? descriptor.OriginalFirstThunk : descriptor.FirstThunk;
        for (DWORD i = 0;; ++i) {
            IMAGE_THUNK_DATA32 thunk{};
            if (!ReadRemote(process, base + names + i * sizeof thunk, thunk) || thunk.u1.AddressOfData == 0) break;
            // An import by ordinal carries no name to compare, but it still takes up an index.
            if (IMAGE_SNAP_BY_ORDINAL32(thunk.u1.Ordinal)) continue;
            // IMAGE_IMPORT_BY_NAME: a 16-bit hint, then the name.
            const std::string name = ReadRemoteName(process, base + thunk.u1.AddressOfData + 2);
            // The name and address tables run in parallel, four bytes an entry: with FirstThunk
            // 0x2000 and i = 3, the slot is at base + 0x200C.
            if (name == function) return base + descriptor.FirstThunk + i * sizeof thunk;
        }
    }
    why = std::string("no import of ") + function + " from " + dll;
    return 0;
}

DWORD ImageSize(HANDLE process, ULONG_PTR imageBase)
{
    IMAGE_DOS_HEADER dos{};
    IMAGE_NT_HEADERS32 nt{};
    if (!ReadRemote(process, imageBase, dos) ||
        !ReadRemote(process, imageBase + static_cast<ULONG_PTR>(dos.e_lfanew), nt))
        return 0;
    return nt.OptionalHeader.SizeOfImage;
}

ULONG_PTR ImageBase(HANDLE process, std::string& why)
{
    HMODULE modules[1] = {};
    DWORD needed = 0;
    // Room for one module is enough: the call fills what fits and reports the full size in needed.
    if (!EnumProcessModules(process, modules, sizeof modules, &needed) || needed == 0) {
        why = "cannot list the process's modules";
        return 0;
    }
    return reinterpret_cast<ULONG_PTR>(modules[0]);  // the executable comes first
}

bool PointImportAt(HANDLE process, ULONG_PTR slot, DWORD target, DWORD& previous, std::string& why)
{
    if (!ReadRemote(process, slot, previous)) {
        why = "cannot read the import slot";
        return false;
    }
    // The old pointer has been read by now; after the write the slot no longer holds it.
    if (WriteRemote(process, slot, &target, sizeof target)) return true;
    why = "cannot write the import slot";
    return false;
}

bool RedirectImport(HANDLE process, ULONG_PTR imageBase, const char* dll, const char* function, ULONG_PTR stub,
                    ULONG_PTR targetCell, std::string& why)
{
    // The program stands still meanwhile, so the slot may change before the stub knows
    // where the real function is.
    const ULONG_PTR slot = FindImportSlot(process, imageBase, dll, function, why);
    DWORD real = 0;
    if (slot == 0 || !PointImportAt(process, slot, static_cast<DWORD>(stub), real, why)) return false;
    if (WriteRemote(process, targetCell, &real, sizeof real)) return true;
    why = std::string("cannot tell the stub where ") + function + " is";
    return false;
}

// The stub removes the arguments itself, as a stdcall function must, so argumentBytes has to match
// the real function's or the caller's stack is off after the call. Four DWORD arguments make 16
// bytes, encoded as 31 C0 C2 10 00, low byte first.
bool MakeImportReturnZero(HANDLE process, const char* dll, const char* function, unsigned short argumentBytes,
                          std::string& why)
{
    const ULONG_PTR base = ImageBase(process, why);
    const ULONG_PTR slot = base == 0 ? 0 : FindImportSlot(process, base, dll, function, why);
    if (slot == 0) return false;

    // xor eax, eax; ret argumentBytes
    const unsigned char stub[] = {0x31, 0xC0, 0xC2, static_cast<unsigned char>(argumentBytes & 0xFF),
                                  static_cast<unsigned char>(argumentBytes >> 8)};
    const ULONG_PTR code = AllocateRemoteCode(process, sizeof stub);
    if (code == 0 || !WriteRemote(process, code, stub, sizeof stub)) {
        why = "cannot place the stub in the process";
        return false;
    }
    // The old address is dropped, since this stub never calls the real function.
    DWORD previous = 0;
    return PointImportAt(process, slot, static_cast<DWORD>(code), previous, why);
}
