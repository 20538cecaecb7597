// What a harness run found, line by line, with a final verdict.
#pragma once

#include <string>

// Program texts are code page 1252; the report speaks UTF-8.
std::string Utf8FromCp1252(const std::string& text);

// Writes bytes to standard output unchanged (no text-mode line ends).
void Print(const std::string& line);

// A run that the harness could not drive to its end: says why, and gives the status 2,
// which the program itself never ends with.
int Abandon(const std::string& why);

class Report {
public:
    bool Check(bool ok, const std::string& what);
    void Note(const std::string& what);
    int ExitCode() const { return failures_ == 0 ? 0 : 1; }

private:
    int failures_ = 0;
};
