// The program's data file, C:\teste.txt, as the harness prepares and probes it.
#pragma once

#include <windows.h>

#include <string>

extern const char kDataFilePath[];

bool WriteDataFile(const std::string& content);
bool CopyToDataFile(const std::string& source);
void RemoveDataFile();
// A file whose reading outlasts the program's count.
bool WriteLongDataFile();

// An exclusive open fails because another handle has the file open.
bool DataFileSharingViolation();
// An exclusive open succeeds: nobody has the file open.
bool DataFileOpensExclusively();

// Holds the data file open with no sharing at all until released.
class ExclusiveHold {
public:
    ExclusiveHold() = default;
    ExclusiveHold(const ExclusiveHold&) = delete;
    ExclusiveHold& operator=(const ExclusiveHold&) = delete;
    ~ExclusiveHold() { Release(); }
    bool Take();
    void Release();

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};
