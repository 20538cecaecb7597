#include "number_reader.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

#include "decimal_to_double.h"
#include "number_scan.h"

// Each addition and each narrowing must round to float exactly once; an x87 build
// would keep excess precision in registers and give other sums.
#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0
#error "float arithmetic must be evaluated in its own precision (build with -msse2 -mfpmath=sse)"
#endif

namespace {

enum CharClass : unsigned char { kOther, kBlank, kDigit, kSign, kPoint, kExponentMark };

struct ClassTable {
    CharClass of[256];
};

constexpr ClassTable MakeClassTable()
{
    ClassTable table{};
    // White space of the C locale.
    for (const char c : {'\t', '\n', '\v', '\f', '\r', ' '}) table.of[static_cast<unsigned char>(c)] = kBlank;
    for (unsigned char c = '0'; c <= '9'; ++c) table.of[c] = kDigit;
    table.of[static_cast<unsigned char>('+')] = kSign;
    table.of[static_cast<unsigned char>('-')] = kSign;
    table.of[static_cast<unsigned char>('.')] = kPoint;
    table.of[static_cast<unsigned char>('e')] = kExponentMark;
    table.of[static_cast<unsigned char>('E')] = kExponentMark;
    return table;
}

constexpr ClassTable kClasses = MakeClassTable();

inline CharClass ClassOf(char c) { return kClasses.of[static_cast<unsigned char>(c)]; }

inline bool DigitValue(char c, unsigned& digit)
{
    digit = static_cast<unsigned>(static_cast<unsigned char>(c)) - '0';
    return digit <= 9;
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Short texts go straight to from_chars; longer ones through LongNumber, whose
// memory does not grow with the text.
constexpr std::ptrdiff_t kDirectTextLimit = 100;

// Past this many significant digits the rest can only matter as "is any of them not
// zero": a point halfway between two doubles has at most 767 significant digits.
constexpr int kKeptDigits = 800;
// The written exponent stops growing here. The count of digits it is combined with
// is below the bytes a stream can deliver in years (10^16), so a capped exponent still
// gives a decimal exponent beyond 10^16 in its own direction, and a value of 0 or inf;
// below the cap the sum is exact. (10 * kExponentCap + 9 fits in 64 bits.)
constexpr std::int64_t kExponentCap = 100000000000000000;
// The value is 0.d1d2... * 10^e with d1 not zero, so it lies in [10^(e-1), 10^e).
constexpr std::int64_t kOverflowExponent = 39;    // above it: at least 10^39, past the largest float
constexpr std::int64_t kUnderflowExponent = -46;  // below it: under 10^-46, under half the least float

enum class Scan { Complete, Invalid, NeedMore };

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

// A number of any length read character by character, kept as
// 0.d1d2...dk[1 if sticky] * 10^(pointExponent +/- exponent).
struct LongNumber {
    Stage stage = Stage::Start;
    bool negative = false;
    bool exponentNegative = false;
    bool sticky = false;  // a significant digit past the kept ones is not zero
    int kept = 0;
    std::int64_t pointExponent = 0;
    std::int64_t exponent = 0;
    char digits[kKeptDigits] = {};
};

void KeepDigit(LongNumber& n, char c)
{
    if (n.kept < kKeptDigits)
        n.digits[n.kept++] = c;
    else if (c != '0')
        n.sticky = true;
}

void AddIntegerDigit(LongNumber& n, char c)
{
    if (n.kept == 0 && c == '0') return;  // leading zeros take no room
    KeepDigit(n, c);
    ++n.pointExponent;
}

void AddFractionDigit(LongNumber& n, char c)
{
    if (n.kept == 0 && c == '0') {
        --n.pointExponent;
        return;
    }
    KeepDigit(n, c);
}

void AddExponentDigit(LongNumber& n, unsigned digit)
{
    n.exponent = std::min<std::int64_t>(n.exponent * 10 + digit, kExponentCap);
}

// Takes the characters of one number from p on. Complete leaves p on the first
// character after the number; NeedMore means all of [p, end) belonged to it.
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

// Whether the data may end where the number stands now.
bool CanEndHere(const LongNumber& n)
{
    return n.stage == Stage::Integer || n.stage == Stage::Fraction || n.stage == Stage::ExponentDigits;
}

float Narrow(bool negative, double magnitude) { return static_cast<float>(negative ? -magnitude : magnitude); }

float ValueOf(const LongNumber& n)
{
    if (n.kept == 0) return Narrow(n.negative, 0.0);
    const std::int64_t e = n.pointExponent + (n.exponentNegative ? -n.exponent : n.exponent);
    // Far outside the float range the exponent alone tells: no digits to compare.
    if (e > kOverflowExponent) return Narrow(n.negative, kInfinity);
    if (e < kUnderflowExponent) return Narrow(n.negative, 0.0);

    char text[kKeptDigits + 32];
    char* out = text;
    *out++ = '0';
    *out++ = '.';
    out = std::copy(n.digits, n.digits + n.kept, out);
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

// The value of a whole number's text.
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

struct Token {
    Scan scan;
    const char* end;
    float value;
};

// The significant digits of the mantissa in [from, to), at most 19 of them, skipping the point.
std::uint64_t Mantissa(const char* from, const char* to)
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
[[gnu::always_inline]] inline Token ScanInBlock(const char* p, const char* end, bool atEnd)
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
    // Past 19 digits, the first 19 (w) are kept and the rest dropped.
    const std::ptrdiff_t dropped = significant > kMost ? significant - kMost : 0;
    const char* kept = mantissaEnd;
    for (std::ptrdiff_t k = 0; k < dropped; --kept)
        if (kept[-1] != '.') ++k;
    const std::int64_t q10 =
        std::clamp<std::int64_t>(exponent - fractionDigits + dropped, -kExponentBound, kExponentBound);
    const std::uint64_t w = Mantissa(first, kept);
    double magnitude = 0.0;
    if (decimal_to_double::ConvertTruncated(w, static_cast<int>(q10), dropped != 0, magnitude))
        return {Scan::Complete, q, Narrow(negative, magnitude)};
    return {Scan::Complete, q, ValueOfText(p, q)};
}

// The block and the part of it not read yet, followed by a sentinel.
struct Input {
    std::istream& stream;
    char* block;
    std::size_t size;
    const char* pos;
    const char* end;
    bool atEnd;                    // the stream has nothing more to give
    bool failed;                   // ... because a read failed, not because the data ended
    unsigned long long lineFeeds;  // in what the block held before `block`
};

// Ends every scan of a block: it belongs to no number and is no white space.
constexpr char kSentinel = '\0';

// Moves [keepFrom, end) to the front of the block and reads after it. False once the
// stream has nothing more to give: its end, or a read error, which `failed` tells apart.
// What a failing read delivered before it failed is kept and read like any data.
bool Refill(Input& input, const char* keepFrom)
{
    input.lineFeeds += number_scan::CountLineFeeds(input.block, keepFrom);
    const auto kept = static_cast<std::size_t>(input.end - keepFrom);
    std::memmove(input.block, keepFrom, kept);
    input.pos = input.block;
    std::streamsize got = 0;
    if (!input.atEnd) {
        try {
            // The last byte of the block is kept for the sentinel.
            input.stream.read(input.block + kept, static_cast<std::streamsize>(input.size - 1 - kept));
            got = std::max<std::streamsize>(input.stream.gcount(), 0);
            // The end of the data sets eof and fail; only a failed read sets bad.
            input.failed = input.stream.bad();
        } catch (...) {
            got = 0;
            input.failed = true;
        }
        if (got == 0 || input.failed) input.atEnd = true;
    }
    char* const end = input.block + kept + got;
    *end = kSentinel;
    input.end = end;
    return got > 0;
}

// A number longer than half a block, read across as many blocks as it takes.
Token ScanAcrossBlocks(Input& input)
{
    LongNumber n;
    const char* p = input.pos;
    for (;;) {
        const Scan scan = Feed(n, p, input.end);
        if (scan == Scan::Invalid) return {Scan::Invalid, p, 0.0f};
        if (scan == Scan::Complete) return {Scan::Complete, p, ValueOf(n)};
        if (!Refill(input, input.end)) {
            if (!CanEndHere(n)) return {Scan::Invalid, input.end, 0.0f};
            return {Scan::Complete, input.end, ValueOf(n)};
        }
        p = input.pos;
    }
}

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr std::ptrdiff_t kByteOrderMarkSize = 3;

// Where the data runs out: a failed read means the rest of the file was never seen.
SumOutcome Finished(const Input& input, float total)
{
    return {total, input.failed ? SumEnd::ReadError : SumEnd::EndOfData, 0};
}

}  // namespace

// NOLINTNEXTLINE(readability-non-const-parameter): the block is written, through `input`
SumOutcome SumNumbers(std::istream& in, char* block, std::size_t blockSize)
{
    const decimal_to_double::X87DoublePrecision precision;
    Input input{in, block, std::max(blockSize, kMinimumBlockSize), block, block, false, false, 0};
    float total = 0.0f;

    while (input.end - input.pos < kByteOrderMarkSize && Refill(input, input.pos)) {
    }
    const std::size_t start = static_cast<std::size_t>(std::min(input.end - input.pos, kByteOrderMarkSize));
    if (std::memcmp(input.pos, kByteOrderMark, start) == 0) {
        // A mark cut short by a failed read might have been one.
        if (start < kByteOrderMarkSize && input.failed) return Finished(input, total);
        if (start == kByteOrderMarkSize) input.pos += kByteOrderMarkSize;
    }

    for (;;) {
        for (;;) {
            const char* p = input.pos;
            while (ClassOf(*p) == kBlank) ++p;  // the sentinel stops it
            input.pos = p;
            if (p < input.end) break;
            if (!Refill(input, input.end)) return Finished(input, total);
        }

        // The fast path sums what it can; what it declines, the exact path reads.
        const char* const fastEnd = number_scan::Sum(input.pos, input.block, input.end, total);
        if (fastEnd != input.pos) {
            input.pos = fastEnd;
            continue;
        }

        Token token = ScanInBlock(input.pos, input.end, input.atEnd);
        while (token.scan == Scan::NeedMore) {
            if (static_cast<std::size_t>(input.end - input.pos) > input.size / 2) {
                token = ScanAcrossBlocks(input);
                break;
            }
            Refill(input, input.pos);
            token = ScanInBlock(input.pos, input.end, input.atEnd);
        }
        if (token.scan == Scan::Invalid) {
            // Cut short by the end of what was read: at a failed read, that is no text of the file's.
            if (input.failed && token.end == input.end) return Finished(input, total);
            return {total, SumEnd::InvalidText,
                    1 + input.lineFeeds + number_scan::CountLineFeeds(input.block, input.pos)};
        }
        total = total + token.value;
        input.pos = token.end;
    }
}
