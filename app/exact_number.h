// The reader's exact path: one number's text to its value, for whatever the fast path
// declines. Its value is the reader's rule, the nearest double to the text, narrowed to
// float; where the converter cannot tell, the standard library's conversion of the digits
// decides. Plain C++, no platform header.
#pragma once

#include <algorithm>
#include <cstdint>

#include "decimal_to_double.h"
#include "white_space.h"

namespace exact_number {

enum CharClass : unsigned char { kOther, kBlank, kDigit, kSign, kPoint, kExponentMark };

struct ClassTable {
    CharClass of[256];
};

constexpr ClassTable MakeClassTable()
{
    ClassTable table{};
    for (int c = 0; c < 256; ++c)
        if (IsWhiteSpace(static_cast<char>(c))) table.of[c] = kBlank;
    for (unsigned char c = '0'; c <= '9'; ++c) table.of[c] = kDigit;
    table.of[static_cast<unsigned char>('+')] = kSign;
    table.of[static_cast<unsigned char>('-')] = kSign;
    table.of[static_cast<unsigned char>('.')] = kPoint;
    table.of[static_cast<unsigned char>('e')] = kExponentMark;
    table.of[static_cast<unsigned char>('E')] = kExponentMark;
    return table;
}

inline constexpr ClassTable kClasses = MakeClassTable();

inline CharClass ClassOf(char c) { return kClasses.of[static_cast<unsigned char>(c)]; }

inline bool DigitValue(char c, unsigned& digit)
{
    digit = static_cast<unsigned>(static_cast<unsigned char>(c)) - '0';
    return digit <= 9;
}

enum class Scan { Complete, Invalid, NeedMore };

// The written exponent stops growing here. The count of digits it is combined with
// is below the bytes a stream can deliver in years (10^16), so a capped exponent still
// gives a decimal exponent beyond 10^16 in its own direction, and a value of 0 or inf;
// below the cap the sum is exact. (10 * kExponentCap + 9 fits in 64 bits.)
constexpr std::int64_t kExponentCap = 100000000000000000;

// Past this many significant digits the rest can only matter as "is any of them not
// zero": a point halfway between two doubles has at most 767 significant digits.
constexpr int kKeptDigits = 800;

enum class Stage : unsigned char {
    Start,
    Sign,
    Integer,
    PointOnly,
    Fraction,
    ExponentMark,
    ExponentSign,
    ExponentDigits
};

// A number of any length read character by character, in memory that does not grow with
// it: 0.d1d2...dk[1 if sticky] * 10^(pointExponent +/- exponent).
struct LongNumber {
    Stage stage = Stage::Start;
    bool negative = false;
    bool exponentNegative = false;
    bool sticky = false;  // a significant digit past the kept ones is not zero
    int keptCount = 0;
    std::int64_t pointExponent = 0;
    std::int64_t exponent = 0;
    char digits[kKeptDigits] = {};
};

// Takes the characters of one number from p on. Complete leaves p on the first
// character after the number; NeedMore means all of [p, end) belonged to it.
Scan Feed(LongNumber& n, const char*& p, const char* end);

// Whether the data may end where the number stands now.
bool CanEndHere(const LongNumber& n);

float ValueOf(const LongNumber& n);

// The value of a whole number's text.
float ValueOfText(const char* p, const char* end);

inline float Narrow(bool negative, double magnitude) { return static_cast<float>(negative ? -magnitude : magnitude); }

struct Token {
    Scan scan;
    const char* end;
    float value;
};

// The significant digits of the mantissa in [from, to), at most 19 of them, skipping the point.
inline std::uint64_t Mantissa(const char* from, const char* to)
{
    std::uint64_t mantissa = 0;
    unsigned digit = 0;
    for (; from < to; ++from)
        if (DigitValue(*from, digit)) mantissa = mantissa * 10 + digit;
    return mantissa;
}

// Beyond any decimal exponent that the converter does not already settle as zero or
// infinity; the written exponent is kept up to kExponentCap, far above any count of
// fraction digits that a block can hold, so their difference is still right.
constexpr int kExponentBound = 100000;

// One number from p on, all of whose text must lie before `end`; NeedMore when it
// may go on past `end`, which `atEnd` rules out. `*end` must be a character that no
// number holds (the block's sentinel), so that the loops need no bounds test.
// Past 19 significant digits, the first 19 (w) are kept and the rest dropped: the value
// lies in [w, w + 1) * 10^q, and when both ends convert to the same double, that is the
// nearest double (decimal_to_double::ConvertTruncated); else the whole text decides.
[[gnu::always_inline]] inline Token ReadInBlock(const char* p, const char* end, bool atEnd)
{
    const char* q = p;
    const bool negative = *q == '-';
    if (ClassOf(*q) == kSign) ++q;

    const char* const digitsStart = q;
    while (ClassOf(*q) == kDigit) ++q;
    const char* point = nullptr;
    if (ClassOf(*q) == kPoint) {
        point = q++;
        while (ClassOf(*q) == kDigit) ++q;
    }
    const char* const mantissaEnd = q;
    if (q == end && !atEnd) return {Scan::NeedMore, q, 0.0f};
    if (mantissaEnd - digitsStart == (point != nullptr ? 1 : 0)) return {Scan::Invalid, q, 0.0f};

    std::int64_t exponent = 0;
    if (ClassOf(*q) == kExponentMark) {
        const char* e = q + 1;
        const bool exponentNegative = *e == '-';
        if (ClassOf(*e) == kSign) ++e;
        const char* const exponentStart = e;
        unsigned digit = 0;
        while (DigitValue(*e, digit)) {
            exponent = std::min<std::int64_t>(exponent * 10 + digit, kExponentCap);
            ++e;
        }
        if (e == end && !atEnd) return {Scan::NeedMore, e, 0.0f};
        if (e == exponentStart) return {Scan::Invalid, e, 0.0f};
        if (exponentNegative) exponent = -exponent;
        q = e;
    }

    // Leading zeros (and a point among them) are no significant digits.
    const char* first = digitsStart;
    while (first < mantissaEnd && (*first == '0' || first == point)) ++first;
    const std::ptrdiff_t significant = (mantissaEnd - first) - (point != nullptr && point >= first ? 1 : 0);
    const std::int64_t fractionDigits = point != nullptr ? mantissaEnd - point - 1 : 0;
    constexpr auto kMost = static_cast<std::ptrdiff_t>(decimal_to_double::kMostDigits);
    const std::ptrdiff_t dropped = significant > kMost ? significant - kMost : 0;
    const char* keptEnd = mantissaEnd;
    for (std::ptrdiff_t k = 0; k < dropped; --keptEnd)
        if (keptEnd[-1] != '.') ++k;
    const std::int64_t q10 =
        std::clamp<std::int64_t>(exponent - fractionDigits + dropped, -kExponentBound, kExponentBound);
    const std::uint64_t w = Mantissa(first, keptEnd);
    double magnitude = 0.0;
    if (decimal_to_double::ConvertTruncated(w, static_cast<int>(q10), dropped != 0, magnitude))
        return {Scan::Complete, q, Narrow(negative, magnitude)};
    return {Scan::Complete, q, ValueOfText(p, q)};
}

}  // namespace exact_number
