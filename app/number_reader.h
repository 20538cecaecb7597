// Reading and adding up the decimal numbers of a text stream, in single precision.
// Plain C++ with no platform header, so that tests and native builds can use it.
#pragma once

#include <cstddef>
#include <istream>

// How the reading ended.
enum class SumEnd : unsigned char {
    EndOfData,    // every number was read and added
    InvalidText,  // text that is not a number stopped the reading
    ReadError,    // the stream failed before its end: the total is not the file's sum
};

struct SumOutcome {
    float total;  // the numbers read, in order; the file's sum only at EndOfData
    SumEnd end;
    unsigned long long invalidLine;  // for InvalidText: its line, counted from 1 (line_ends.h)
};

// The smallest block SumNumbers accepts; smaller ones are raised to it.
constexpr std::size_t kMinimumBlockSize = 16;

// The program's block: large, so that the stream's cost per call stays out of the way.
constexpr std::size_t kProgramBlockSize = 256 * 1024;

struct ScanLevel;

// Reads `in` to its end in blocks of `blockSize` bytes, using `block` as the only
// buffer, so memory stays bounded whatever the stream holds. Never throws: a read
// error of the stream (its bad state, or an exception from its buffer) ends the reading
// with ReadError, unless text that is not a number comes before the failure. Its fast
// path is the fastest copy the processor runs (scan_levels.h).
SumOutcome SumNumbers(std::istream& in, char* block, std::size_t blockSize);

// The same with the copy `level` of the fast path, which the processor must run.
SumOutcome SumNumbers(std::istream& in, char* block, std::size_t blockSize, const ScanLevel& level);
