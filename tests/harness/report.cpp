/*
 * Report lines go straight to the standard output handle, past the C runtime's buffering, and
 * Check counts the failures that decide the exit code.
 */
#include "report.h"

#include <windows.h>

#include <cstdio>
#include <vector>

std::string Utf8FromCp1252(const std::string& text)
{
    // The conversion calls below reject a length of zero.
    if (text.empty()) return text;
    // Each conversion runs twice, first to learn the size, then to fill the buffer: the two bytes
    // "J\xE1" become two wide characters, then three bytes of UTF-8.
    const int wide = MultiByteToWideChar(1252, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::vector<wchar_t> buffer(static_cast<std::size_t>(wide));
    MultiByteToWideChar(1252, 0, text.data(), static_cast<int>(text.size()), buffer.data(), wide);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, buffer.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, buffer.data(), wide, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}

void Print(const std::string& line)
{
    const std::string out = line + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
}

int Abandon(const std::string& why)
{
    Print("harness: " + why);
    return 2;
}

// A failed check doesn't stop the run; the result is handed back so that the caller can.
bool Report::Check(bool ok, const std::string& what)
{
    Print((ok ? "ok    " : "FAIL  ") + what);
    if (!ok) ++failures_;
    return ok;
}

// NOLINTNEXTLINE(readability-convert-member-functions-to-static): a line of this report, as Check is
void Report::Note(const std::string& what) { Print("      " + what); }
