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

// Holds the data file open, as another program would, until released.
class DataFileHold {
public:
    DataFileHold() = default;
    DataFileHold(const DataFileHold&) = delete;
    DataFileHold& operator=(const DataFileHold&) = delete;
    DataFileHold(DataFileHold&&) = delete;
    DataFileHold& operator=(DataFileHold&&) = delete;
    ~DataFileHold() { Release(); }
    bool TakeExclusively();         // reading, sharing nothing
    bool TakeSharingReadingOnly();  // reading, letting others read but not write
    void Release();

private:
    bool Take(DWORD share);
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};
