// A text for the fast path's pieces called on their own: blanks before it as far as a lane
// or a round reads back, bytes that start no number after it as far as one reads on; and
// the texts of numbers that such tests read.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "number_scan.h"
#include "white_space.h"

struct PaddedText {
    explicit PaddedText(const std::string& text)
        : bytes(std::string(number_scan::kBehind, ' ') + text + std::string(number_scan::kReach + 16, 'x'))
    {
    }
    const char* start() const { return bytes.data() + number_scan::kBehind; }
    std::string bytes;
};

// Where the k-th number of `text` starts (k from 0).
inline std::size_t StartOf(const std::string& text, unsigned k)
{
    std::size_t at = 0;
    for (unsigned n = 0;; ++n) {
        while (IsWhiteSpace(text[at])) ++at;
        if (n == k) return at;
        while (at < text.size() && !IsWhiteSpace(text[at])) ++at;
    }
}

// The numbers with the separators in turn after each.
inline std::string Separated(const std::vector<std::string>& numbers, const std::vector<std::string>& separators)
{
    std::string text;
    for (std::size_t k = 0; k < numbers.size(); ++k) text += numbers[k] + separators[k % separators.size()];
    return text;
}

// The numbers, each followed by `separator`.
inline std::string Joined(const std::vector<std::string>& numbers, const std::string& separator = "\n")
{
    return Separated(numbers, {separator});
}
