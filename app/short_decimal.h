// The reader's fast path: short plain decimals, found and converted with SSE2.
// Only number_reader.cpp includes it. Whatever it declines, the exact slow path reads.
//
// The idea. A number here is "[sign] digits [. digits]" followed by white space, with at
// most 8 digits before the point, at most 7 after it and at least one in all. Sixteen
// bytes loaded where a number starts give, by compares and a bit mask, its length and
// its point; a small table then says whether the fast path takes it and how its digits
// lie. Sixteen bytes loaded eight before its point (or its end, for a number without
// one) put its integer digits at the top of the lower half of a register and its
// fraction digits at the start of the upper half; a mask keeps just those digits, and
// multiply-adds by 10, 100 and 10000 turn each half into an integer: I and F, where F
// holds the fraction digits as if they were seven. Numbers are found in two runs side by
// side, so that neither waits on the other, and converted two at a time.
//
// Why it is exact. I < 10^8 and F < 10^7, so M = I * 10^7 + F < 10^15 is computed
// exactly in double, and M / 10^7 is the number's value (F carries the missing places).
// That division of two exact doubles is rounded once, correctly: it gives the double
// nearest to the number's text, which is then narrowed to float. That is the reader's
// rule, nearest double then nearest float, the one the slow path follows. The sign goes
// on by a multiplication by +1 or -1, which is exact. The values are added to the total
// in file order, one at a time, as on the slow path; the only other addition is of +0,
// as the partner of a number left over when converting in twos, and total + 0 is total
// (the total is never -0: it starts at +0, and a sum is -0 only if both terms are).
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "sse2_bytes.h"

namespace short_decimal {

// How far before and after a number's start the fast path reads; the caller makes sure
// that these bytes may be read.
constexpr int kBehind = 8;
constexpr int kReach = 64;

// The data is taken in spans, each read as two runs; a run's numbers wait in a batch
// until they are converted.
constexpr int kSpan = 512;
constexpr int kBatch = kSpan / 2 + 16;  // one-digit numbers: two bytes each

using sse2_bytes::DigitBits;
using sse2_bytes::IsBlank;
using sse2_bytes::kSigns;
using sse2_bytes::LowestBit;
using sse2_bytes::SkipBlanks;

// A bit per byte: white space of the C locale (tab to carriage return, and space).
inline unsigned BlankBits(__m128i bytes)
{
    const __m128i control = _mm_sub_epi8(bytes, _mm_set1_epi8('\t'));
    const __m128i isControl = _mm_cmpeq_epi8(_mm_min_epu8(control, _mm_set1_epi8('\r' - '\t')), control);
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(isControl, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')))));
}

// The line feeds in [from, to), sixteen bytes at a time. The reader counts them as it
// leaves a block, not on its way through the numbers.
inline unsigned long long CountLineFeeds(const char* from, const char* to)
{
    unsigned long long count = 0;
    const __m128i lineFeed = _mm_set1_epi8('\n');
    while (to - from >= 16) {
        // Byte counters for up to 255 rounds, then their sum.
        __m128i counters = _mm_setzero_si128();
        for (int round = 0; round < 255 && to - from >= 16; ++round, from += 16)
            counters = _mm_sub_epi8(counters,
                                    _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)), lineFeed));
        const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
        count += static_cast<unsigned>(_mm_cvtsi128_si32(sums)) +
                 static_cast<unsigned>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
    for (; from < to; ++from) count += *from == '\n';
    return count;
}

// Where the digits of a number with i integer and f fraction digits stand in the
// sixteen bytes from eight before its point: bytes 8 - i to 7, and 9 to 8 + f.
struct Shape {
    alignas(16) unsigned char keep[16];  // 0xFF on its digits
    unsigned digits;                     // the same bytes, as bits
};

struct ShapeTable {
    Shape of[9 * 8];  // index i * 8 + f, i at most 8, f at most 7
};

constexpr ShapeTable MakeShapes()
{
    ShapeTable t{};
    for (unsigned i = 0; i <= 8; ++i)
        for (unsigned f = 0; f < 8; ++f) {
            Shape& s = t.of[i * 8 + f];
            for (unsigned b = 0; b < 16; ++b) {
                const bool digit = (b >= 8 - i && b < 8) || (b >= 9 && b < 9 + f);
                s.keep[b] = digit ? 0xFF : 0x00;
                if (digit) s.digits |= 1u << b;
            }
        }
    return t;
}

inline constexpr ShapeTable kShapes = MakeShapes();

// What the fast path makes of a number from its sign (0: none, 1: plus or minus), the
// place of the first point in its sixteen bytes (16: none) and its length (16: longer).
struct Layout {
    unsigned char taken;  // it is a number the fast path takes
    unsigned char shape;  // index into kShapes
    signed char window;   // where the digits' sixteen bytes begin, from its start
};

struct LayoutTable {
    Layout of[2 * 17 * 17];  // index (sign * 17 + point) * 17 + length
};

constexpr LayoutTable MakeLayouts()
{
    LayoutTable t{};
    for (unsigned sign = 0; sign < 2; ++sign)
        for (unsigned point = 0; point <= 16; ++point)
            for (unsigned length = 0; length <= 16; ++length) {
                const bool hasPoint = point < length;
                const unsigned anchor = hasPoint ? point : length;  // the point, or the end
                if (length == 0 || length == 16 || anchor < sign) continue;
                const unsigned integerDigits = anchor - sign;
                const unsigned fractionDigits = hasPoint ? length - point - 1 : 0;
                if (integerDigits > 8 || fractionDigits > 7 || integerDigits + fractionDigits == 0) continue;
                Layout& l = t.of[(sign * 17 + point) * 17 + length];
                l.taken = 1;
                l.shape = static_cast<unsigned char>(integerDigits * 8 + fractionDigits);
                l.window = static_cast<signed char>(static_cast<int>(anchor) - 8);
            }
    return t;
}

inline constexpr LayoutTable kLayouts = MakeLayouts();

// Numbers found and not yet added: for each, its digits in place for the conversion and
// its sign, +1 or -1. A sign of 0 marks eight one-digit numbers instead, their values in
// the even bytes of the digits.
struct Batch {
    __m128i digits[kBatch];
    double sign[kBatch];
};

// Finds the number at `pos`, which must start one, and puts it into the batch at
// `count`; returns the new count, or -1 to decline it. Otherwise `pos` moves on to where
// the next number starts, or by sixteen bytes if the white space goes on beyond them.
[[gnu::always_inline]] inline int Find(const char*& pos, const char* end, Batch& batch, int count)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pos));
    const unsigned blank = BlankBits(bytes);
    if (blank == 0xAAAAu && end - pos >= 16) {
        const __m128i values = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
        if (DigitBits(values) == 0x5555u) {
            // Eight one-digit numbers, each followed by one byte of white space, as in a
            // file of small integers.
            batch.digits[count] = values;
            batch.sign[count] = 0.0;
            pos += 16;
            return count + 1;
        }
    }
    const unsigned length = LowestBit(blank | 0x10000u);
    const unsigned point =
        LowestBit(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.')))) | 0x10000u);
    const char first = *pos;
    const unsigned negative = first == '-';
    const unsigned signed_ = negative | (first == '+');
    const Layout layout = kLayouts.of[(signed_ * 17 + point) * 17 + length];
    if (!layout.taken) return -1;
    const Shape& shape = kShapes.of[layout.shape];
    const __m128i values =
        _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pos + layout.window)), _mm_set1_epi8('0'));
    if ((DigitBits(values) & shape.digits) != shape.digits) return -1;  // a byte that is no digit
    batch.digits[count] = _mm_and_si128(values, _mm_load_si128(reinterpret_cast<const __m128i*>(shape.keep)));
    batch.sign[count] = kSigns[negative];
    pos += LowestBit((~blank & (blank << 1)) | 0x10000u);  // the first non-blank after a blank
    return count + 1;
}

// The total plus the two numbers whose digits are a and b, with these signs, in order.
inline __m128 AddTwo(__m128 total, __m128i a, __m128i b, __m128d signs)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i tens = _mm_set1_epi32(0x0001000A);  // 16-bit pairs (10, 1)
    const __m128i pa = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(a, zero), tens),
                                       _mm_madd_epi16(_mm_unpackhi_epi8(a, zero), tens));
    const __m128i pb = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(b, zero), tens),
                                       _mm_madd_epi16(_mm_unpackhi_epi8(b, zero), tens));
    const __m128i hundreds = _mm_set1_epi32(0x00010064);      // (100, 1)
    const __m128i tenThousands = _mm_set1_epi32(0x00012710);  // (10000, 1)
    // a's I and F, b's I and F; then the two I and the two F side by side.
    const __m128i parts =
        _mm_madd_epi16(_mm_packs_epi32(_mm_madd_epi16(pa, hundreds), _mm_madd_epi16(pb, hundreds)), tenThousands);
    const __m128i ordered = _mm_shuffle_epi32(parts, _MM_SHUFFLE(3, 1, 2, 0));
    const __m128d scale = _mm_set1_pd(1e7);
    const __m128d scaled =
        _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(ordered), scale), _mm_cvtepi32_pd(_mm_srli_si128(ordered, 8)));
    const __m128 values = _mm_cvtpd_ps(_mm_mul_pd(_mm_div_pd(scaled, scale), signs));
    total = _mm_add_ss(total, values);
    return _mm_add_ss(total, _mm_shuffle_ps(values, values, 1));
}

// The total plus eight one-digit numbers, in order.
inline __m128 AddOneDigitNumbers(__m128 total, __m128i values)
{
    const __m128i digits = _mm_and_si128(values, _mm_set1_epi16(0x00FF));
    for (const __m128i four :
         {_mm_unpacklo_epi16(digits, _mm_setzero_si128()), _mm_unpackhi_epi16(digits, _mm_setzero_si128())}) {
        const __m128 f = _mm_cvtepi32_ps(four);
        total = _mm_add_ss(total, f);
        total = _mm_add_ss(total, _mm_shuffle_ps(f, f, 1));
        total = _mm_add_ss(total, _mm_shuffle_ps(f, f, 2));
        total = _mm_add_ss(total, _mm_shuffle_ps(f, f, 3));
    }
    return total;
}

// Adds the batch's first `count` entries to the total, in order.
inline float AddBatch(const Batch& batch, int count, float total)
{
    __m128 sum = _mm_set_ss(total);
    for (int k = 0; k < count;) {
        if (batch.sign[k] == 0.0) {
            sum = AddOneDigitNumbers(sum, batch.digits[k]);
            ++k;
        } else if (k + 1 < count && batch.sign[k + 1] != 0.0) {
            sum = AddTwo(sum, batch.digits[k], batch.digits[k + 1], _mm_set_pd(batch.sign[k + 1], batch.sign[k]));
            k += 2;
        } else {
            sum = AddTwo(sum, batch.digits[k], _mm_setzero_si128(), _mm_set_pd(1.0, batch.sign[k]));
            ++k;
        }
    }
    return _mm_cvtss_f32(sum);
}

// One run of numbers: those that start in [pos, end), found one after another.
struct Run {
    const char* pos;
    const char* end;
    int count;
    bool declined;
};

[[gnu::always_inline]] inline void Step(Run& run, Batch& batch)
{
    const char* const at = run.pos;
    const int count = Find(run.pos, run.end, batch, run.count);
    if (count < 0) {
        run.declined = true;
        return;
    }
    run.count = count;
    if (run.pos - at == 16) run.pos = SkipBlanks(run.pos);
}

inline bool Open(const Run& run) { return run.pos < run.end && !run.declined; }

// The start of the first number after the one around `from`, if there is one before `to`.
inline const char* NextNumber(const char* from, const char* to)
{
    while (from < to && !IsBlank(*from)) ++from;
    while (from < to && IsBlank(*from)) ++from;
    return from;
}

// The batches of a span's two runs. The reader keeps them for the whole reading: made
// anew at every call, they would be made again for every number the fast path declines.
struct Workspace {
    Batch first, second;
};

// Adds the numbers from p on to the total, for as long as the fast path takes them and
// they start at least kSpan + kReach bytes before `limit`; p must start a number and
// lie at least kBehind bytes after `begin`. Returns where it stopped: at a number it
// declines, or near the limit.
inline const char* Sum(const char* p, const char* begin, const char* limit, float& total, Workspace& workspace)
{
    if (p - begin < kBehind) return p;
    Batch& first = workspace.first;
    Batch& second = workspace.second;
    while (limit - p >= kSpan + kReach) {
        // The first number alone first: where the exact path reads number after number,
        // each one the fast path declines costs it no more than this.
        Run a{p, p + kSpan, 0, false};
        Step(a, first);
        if (a.declined) return p;
        a.end = NextNumber(p + kSpan / 2, p + kSpan);
        Run b{a.end, p + kSpan, 0, false};
        while (Open(a) && Open(b)) {
            Step(a, first);
            Step(b, second);
        }
        while (Open(a)) Step(a, first);
        total = AddBatch(first, a.count, total);
        if (a.declined) return a.pos;
        while (Open(b)) Step(b, second);
        total = AddBatch(second, b.count, total);
        if (b.declined) return b.pos;
        p = a.pos > b.pos ? a.pos : b.pos;
    }
    return p;
}

}  // namespace short_decimal
