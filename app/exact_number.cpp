#include "exact_number.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace exact_number {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Short texts go straight to from_chars; longer ones through LongNumber, whose
// memory does not grow with the text.
constexpr std::ptrdiff_t kDirectTextLimit = 100;

// The value is 0.d1d2... * 10^e with d1 not zero, so it lies in [10^(e-1), 10^e).
constexpr std::int64_t kOverflowExponent = 39;    // above it: at least 10^39, past the largest float
constexpr std::int64_t kUnderflowExponent = -46;  // below it: under 10^-46, under half the least float

void KeepDigit(LongNumber& n, char c)
{
    if (n.keptCount < kKeptDigits)
        n.digits[n.keptCount++] = c;
    else if (c != '0')
        n.sticky = true;
}

void AddIntegerDigit(LongNumber& n, char c)
{
    if (n.keptCount == 0 && c == '0') return;  // leading zeros take no room
    KeepDigit(n, c);
    ++n.pointExponent;
}

void AddFractionDigit(LongNumber& n, char c)
{
    if (n.keptCount == 0 && c == '0') {
        --n.pointExponent;
        return;
    }
    KeepDigit(n, c);
}

void AddExponentDigit(LongNumber& n, unsigned digit)
{
    n.exponent = std::min<std::int64_t>(n.exponent * 10 + digit, kExponentCap);
}

}  // namespace

Scan Feed(LongNumber& n, const char*& p, const char* end)
{
    for (; p < end; ++p) {
        const char c = *p;
        const CharClass k = ClassOf(c);
        unsigned digit = 0;
        switch (n.stage) {
        case Stage::Start:
            if (k == kSign) {
                n.negative = c == '-';
                n.stage = Stage::Sign;
                continue;
            }
            [[fallthrough]];
        case Stage::Sign:
            if (k == kDigit) {
                AddIntegerDigit(n, c);
                n.stage = Stage::Integer;
                continue;
            }
            if (k == kPoint) {
                n.stage = Stage::PointOnly;
                continue;
            }
            return Scan::Invalid;
        case Stage::Integer:
            if (k == kDigit) {
                AddIntegerDigit(n, c);
                continue;
            }
            if (k == kPoint) {
                n.stage = Stage::Fraction;
                continue;
            }
            if (k == kExponentMark) {
                n.stage = Stage::ExponentMark;
                continue;
            }
            return Scan::Complete;
        case Stage::PointOnly:
            if (k == kDigit) {
                AddFractionDigit(n, c);
                n.stage = Stage::Fraction;
                continue;
            }
            return Scan::Invalid;
        case Stage::Fraction:
            if (k == kDigit) {
                AddFractionDigit(n, c);
                continue;
            }
            if (k == kExponentMark) {
                n.stage = Stage::ExponentMark;
                continue;
            }
            return Scan::Complete;
        case Stage::ExponentMark:
            if (k == kSign) {
                n.exponentNegative = c == '-';
                n.stage = Stage::ExponentSign;
                continue;
            }
            [[fallthrough]];
        case Stage::ExponentSign:
            if (DigitValue(c, digit)) {
                AddExponentDigit(n, digit);
                n.stage = Stage::ExponentDigits;
                continue;
            }
            return Scan::Invalid;
        case Stage::ExponentDigits:
            if (DigitValue(c, digit)) {
                AddExponentDigit(n, digit);
                continue;
            }
            return Scan::Complete;
        }
    }
    return Scan::NeedMore;
}

bool CanEndHere(const LongNumber& n)
{
    return n.stage == Stage::Integer || n.stage == Stage::Fraction || n.stage == Stage::ExponentDigits;
}

float ValueOf(const LongNumber& n)
{
    if (n.keptCount == 0) return Narrow(n.negative, 0.0);
    const std::int64_t e = n.pointExponent + (n.exponentNegative ? -n.exponent : n.exponent);
    // Far outside the float range the exponent alone tells: no digits to compare.
    if (e > kOverflowExponent) return Narrow(n.negative, kInfinity);
    if (e < kUnderflowExponent) return Narrow(n.negative, 0.0);

    char text[kKeptDigits + 32];
    char* out = text;
    *out++ = '0';
    *out++ = '.';
    out = std::copy(n.digits, n.digits + n.keptCount, out);
    // Any non-zero digit lies strictly between the kept value and the next one up,
    // and so does this '1': no rounding boundary can fall between them.
    if (n.sticky) *out++ = '1';
    *out++ = 'e';
    out = std::to_chars(out, text + sizeof text, e).ptr;

    double magnitude = 0.0;
    const auto result = std::from_chars(text, out, magnitude);
    if (result.ec == std::errc::result_out_of_range) magnitude = e > 0 ? kInfinity : 0.0;
    return Narrow(n.negative, magnitude);
}

float ValueOfText(const char* p, const char* end)
{
    if (end - p <= kDirectTextLimit) {
        const bool negative = *p == '-';
        const char* digits = ClassOf(*p) == kSign ? p + 1 : p;
        double magnitude = 0.0;
        const auto result = std::from_chars(digits, end, magnitude);
        if (result.ec == std::errc() && result.ptr == end) return Narrow(negative, magnitude);
    }
    // Out of the double range, or long: LongNumber knows the exponent to tell which.
    LongNumber n;
    Feed(n, p, end);
    return ValueOf(n);
}

}  // namespace exact_number
