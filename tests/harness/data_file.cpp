/*
 * Creates, copies, deletes and probes the one data file at a fixed path. Both writers replace what
 * was there and share the file with nobody while they write. The probes learn whether another
 * handle is open by trying an exclusive open themselves. DataFileHold keeps a handle between
 * calls, restricting other opens until it is released.
 */
#include "data_file.h"

#include <vector>

#include "driven_program.h"

const char kDataFilePath[] = "C:\\teste.txt";

namespace {

// For reading, letting others share it as `share` says.
HANDLE OpenForReading(DWORD share)
{
    return CreateFileA(kDataFilePath, GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE OpenExclusively() { return OpenForReading(0); }

// The long file: numbers with long exponents read several times slower than plain
// ones, so 400 MiB of them take the worker seconds, many times the count.
constexpr char kLongFileLine[] = "1e0000000000000000000000000000000000000000000000000000001\n";
constexpr unsigned long long kLongFileBytes = 400ull * 1024 * 1024;

}  // namespace

bool WriteDataFile(const std::string& content)
{
    HANDLE file = CreateFileA(kDataFilePath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // A short write counts as failure, so true means that the whole content was accepted; empty
    // content succeeds with zero bytes.
    const bool ok = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
                    written == content.size();
    CloseHandle(file);
    return ok;
}

bool CopyToDataFile(const std::string& source)
{
    return CopyFileA(WindowsPath(source).c_str(), kDataFilePath, FALSE) != FALSE;
}

void RemoveDataFile() { DeleteFileA(kDataFilePath); }

bool WriteLongDataFile()
{
    HANDLE file = CreateFileA(kDataFilePath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    constexpr std::size_t kLine = sizeof kLongFileLine - 1;
    std::vector<char> chunk;
    // The chunk is filled only with whole lines, so writing it again and again never joins two
    // partial numbers.
    chunk.reserve(4 << 20);
    while (chunk.size() + kLine <= chunk.capacity()) chunk.insert(chunk.end(), kLongFileLine, kLongFileLine + kLine);
    bool ok = true;
    // The size is reached in whole chunks, so the file may exceed kLongFileBytes by less than one
    // chunk.
    for (unsigned long long total = 0; ok && total < kLongFileBytes; total += chunk.size()) {
        DWORD written = 0;
        ok = WriteFile(file, chunk.data(), static_cast<DWORD>(chunk.size()), &written, nullptr) &&
             written == chunk.size();
    }
    CloseHandle(file);
    return ok;
}

bool DataFileSharingViolation()
{
    HANDLE file = OpenExclusively();
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return false;
    }
    // A missing file fails with a different error, so it gives false here and in
    // DataFileOpensExclusively alike.
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

bool DataFileOpensExclusively()
{
    HANDLE file = OpenExclusively();
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

bool DataFileHold::Take(DWORD share)
{
    // The old handle goes first, or a second exclusive Take would collide with this object's own
    // hold.
    Release();
    handle_ = OpenForReading(share);
    return handle_ != INVALID_HANDLE_VALUE;
}

bool DataFileHold::TakeExclusively() { return Take(0); }

bool DataFileHold::TakeSharingReadingOnly() { return Take(FILE_SHARE_READ); }

void DataFileHold::Release()
{
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
}
