// What the reading tests share about numbers: bit patterns, neighbouring doubles, random
// decimals and the standard conversion to compare with.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "exact_number.h"
#include "floating_point_state.h"
#include "white_space.h"

namespace test_numbers {

inline std::uint64_t BitsOf(double d)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

inline std::uint32_t BitsOf(float f)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

inline float FloatOfBits(std::uint32_t bits)
{
    float f = 0.0f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The double `units` units in the last place away from d, in the order of their bits.
inline double UnitsAway(double d, int units)
{
    const std::uint64_t bits = BitsOf(d) + static_cast<std::uint64_t>(static_cast<std::int64_t>(units));
    double moved = 0.0;
    std::memcpy(&moved, &bits, sizeof moved);
    return moved;
}

// A random w of 1 to 19 digits and q from `least` on, `count` of them, and their text.
struct RandomDecimal {
    std::uint64_t w;
    int q;
    std::string text;
};

inline RandomDecimal NextDecimal(std::mt19937_64& random, int least, int count)
{
    std::uint64_t limit = 10;
    for (auto digits = random() % 19; digits > 0; --digits) limit *= 10;
    const std::uint64_t w = random() % limit;
    const int q = static_cast<int>(random() % static_cast<unsigned>(count)) + least;
    return {w, q, std::to_string(w) + "e" + std::to_string(q)};
}

// The standard conversion of `text`, false where it fails. It is exact at 53 bits of x87
// precision, not at 64, so it runs in the reader's floating-point state.
inline bool StandardConversion(const std::string& text, double& value)
{
    const FloatingPointForReading converting;
    return std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc();
}

// The first `count` numbers of `text`, each the exact path's value of its text, added in
// order: what a run or a round must give for the ones it takes.
inline float StandardSum(const std::string& text, unsigned count)
{
    const FloatingPointForReading reading;
    float total = 0.0f;
    std::size_t at = 0;
    for (unsigned k = 0; k < count; ++k) {
        while (IsWhiteSpace(text[at])) ++at;
        std::size_t end = at;
        while (end < text.size() && !IsWhiteSpace(text[end])) ++end;
        total = total + exact_number::ValueOfText(text.data() + at, text.data() + end);
        at = end;
    }
    return total;
}

}  // namespace test_numbers
