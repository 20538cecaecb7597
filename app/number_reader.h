// Reading and adding up the decimal numbers of a text stream, in single precision.
// Plain C++ with no platform header, so that tests and native builds can use it.
#pragma once

#include <cstddef>
#include <istream>

struct SumOutcome {
    float total;                    // the numbers before any invalid text, added in order
    bool invalid;                   // text that is not a number stopped the reading
    unsigned long long invalidLine; // its line, counted from 1 by line feeds
};

// The smallest block SumNumbers accepts; smaller ones are raised to it.
constexpr std::size_t kMinimumBlockSize = 16;

// The program's block: large, so that the stream's cost per call stays out of the way.
constexpr std::size_t kProgramBlockSize = 256 * 1024;

// Reads `in` to its end in blocks of `blockSize` bytes, using `block` as the only
// buffer, so memory stays bounded whatever the stream holds. Never throws: a read
// error of the stream ends the data.
SumOutcome SumNumbers(std::istream& in, char* block, std::size_t blockSize);
