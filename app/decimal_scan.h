// The reader's path for numbers of every common shape: "[sign] digits [. digits]
// [e [sign] digits]" of up to 31 bytes and 19 significant digits, followed by white
// space. Only number_reader.cpp includes it; whatever it declines, the exact path reads.
//
// The idea. Thirty-two bytes loaded where a number starts give, by compares and bit
// masks, every class of byte at once: digits, points, exponent marks, signs. The first
// byte of none of these ends the number; a few tests of the masks check its grammar,
// without a loop over its characters. Its mantissa digits are then loaded again as the
// 32 bytes that end where the mantissa ends, so that its last digit is in the last lane;
// the bytes before its first significant digit are cleared, and the integer digits are
// moved on by one byte (a shift and a blend) to close the gap of the point. Multiply-adds
// by 10, 100 and 10000 turn the 32 digit lanes into four 8-digit values, and two 32 x 32
// -> 64-bit multiplies join them into the significant digits w, at most 19 of them, as a
// 64-bit integer. The decimal exponent is the written one less the fraction digits.
//
// Why it is exact. w and q are the number's value exactly: w * 10^q, with every
// significant digit in w. decimal_to_double::Convert gives the double nearest to that,
// or declines; the caller narrows it to float, which is the reader's rule, nearest double
// then nearest float. Leading zeros, the point and the signs take no part in w.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "decimal_to_double.h"
#include "sse2_bytes.h"

namespace decimal_scan {

// How far before and after a number's start the path reads; the caller makes sure that
// these bytes may be read.
constexpr int kBehind = 32;
constexpr int kReach = 64;

// Numbers read in one call before the short path gets a look again, so that a file that
// changes shape goes back to the faster path for short decimals.
constexpr int kRun = 64;

constexpr unsigned kMostExponentDigits = 4;

using sse2_bytes::DigitBytes;
using sse2_bytes::IsBlank;
using sse2_bytes::kSigns;
using sse2_bytes::Load;
using sse2_bytes::LowestBit;
using sse2_bytes::SkipBlanks;

inline unsigned Bits(__m128i low, __m128i high)
{
    return static_cast<unsigned>(_mm_movemask_epi8(low)) | static_cast<unsigned>(_mm_movemask_epi8(high)) << 16;
}

// 32 zeros, 32 0xFF, 32 zeros: the 32 bytes from k on have their last k set, the 32
// from 64 - k on their first k.
struct Edges {
    alignas(32) unsigned char byte[96];
};

constexpr Edges MakeEdges()
{
    Edges e{};
    for (int i = 32; i < 64; ++i) e.byte[i] = 0xFF;
    return e;
}

inline constexpr Edges kEdges = MakeEdges();

// The value of the digits in the 32 lanes (each 0 to 9), the last lane the units.
inline std::uint64_t DigitsValue(__m128i low, __m128i high)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i tens = _mm_set1_epi32(0x0001000A);          // 16-bit pairs (10, 1)
    const __m128i hundreds = _mm_set1_epi32(0x00010064);      // (100, 1)
    const __m128i tenThousands = _mm_set1_epi32(0x00012710);  // (10000, 1)
    const __m128i pairs0 = _mm_madd_epi16(_mm_unpacklo_epi8(low, zero), tens);
    const __m128i pairs1 = _mm_madd_epi16(_mm_unpackhi_epi8(low, zero), tens);
    const __m128i pairs2 = _mm_madd_epi16(_mm_unpacklo_epi8(high, zero), tens);
    const __m128i pairs3 = _mm_madd_epi16(_mm_unpackhi_epi8(high, zero), tens);
    const __m128i fours0 = _mm_madd_epi16(_mm_packs_epi32(pairs0, pairs1), hundreds);
    const __m128i fours1 = _mm_madd_epi16(_mm_packs_epi32(pairs2, pairs3), hundreds);
    // Four 8-digit values v0 v1 v2 v3; v0 is zero, and v1 below 1000, as w has 19 digits at most.
    const __m128i eights = _mm_madd_epi16(_mm_packs_epi32(fours0, fours1), tenThousands);
    // v2 * 10^8 + v3, and v1 * 10^16 as v1 * low32(10^16) + (v1 * high32(10^16) << 32).
    const __m128i units = _mm_add_epi64(_mm_mul_epu32(_mm_srli_si128(eights, 8), _mm_cvtsi32_si128(100000000)),
                                        _mm_srli_si128(eights, 12));
    const __m128i v1 = _mm_shuffle_epi32(eights, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128i byParts = _mm_mul_epu32(v1, _mm_set_epi32(0, 0x002386F2, 0, 0x6FC10000));
    const __m128i top = _mm_add_epi64(byParts, _mm_slli_epi64(_mm_srli_si128(byParts, 8), 32));
    const __m128i w = _mm_add_epi64(units, top);
    const auto lowWord = static_cast<std::uint32_t>(_mm_cvtsi128_si32(w));
    const auto highWord = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_epi64(w, 32)));
    return std::uint64_t{highWord} << 32 | lowWord;
}

// The two 8-digit values of the 16 lanes (each 0 to 9): lane 0 the first, lane 1 the second.
inline __m128i EightDigitValues(__m128i digits)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i pairs0 = _mm_madd_epi16(_mm_unpacklo_epi8(digits, zero), _mm_set1_epi32(0x0001000A));
    const __m128i pairs1 = _mm_madd_epi16(_mm_unpackhi_epi8(digits, zero), _mm_set1_epi32(0x0001000A));
    const __m128i fours = _mm_madd_epi16(_mm_packs_epi32(pairs0, pairs1), _mm_set1_epi32(0x00010064));
    return _mm_madd_epi16(_mm_packs_epi32(fours, zero), _mm_set1_epi32(0x00012710));
}

// Lanes 0 to `upTo` take the byte of the lane before them (lane 0 a zero), the others
// keep theirs: the digits before a point at lane `upTo` close its gap.
inline void CloseGap(__m128i& low, __m128i& high, unsigned upTo)
{
    const unsigned char* const moved = kEdges.byte + 64 - (upTo + 1);
    const __m128i before0 = Load(moved);
    const __m128i before1 = Load(moved + 16);
    const __m128i shifted0 = _mm_slli_si128(low, 1);
    const __m128i shifted1 = _mm_or_si128(_mm_slli_si128(high, 1), _mm_srli_si128(low, 15));
    low = _mm_or_si128(_mm_and_si128(before0, shifted0), _mm_andnot_si128(before0, low));
    high = _mm_or_si128(_mm_and_si128(before1, shifted1), _mm_andnot_si128(before1, high));
}

// The same for one register of 16 lanes.
inline __m128i CloseGap(__m128i lanes, unsigned upTo)
{
    const __m128i before = Load(kEdges.byte + 64 - (upTo + 1));
    return _mm_or_si128(_mm_and_si128(before, _mm_slli_si128(lanes, 1)), _mm_andnot_si128(before, lanes));
}

// Both compares, then one "or": a branch here would guess wrong on every other number
// of a file whose signs or exponent signs vary.
inline bool IsSign(char c) { return (c == '-') | (c == '+'); }

// The number at p, which must start one: its value as a double and its end. False to
// decline it (another shape, more digits, or a value only the exact path can tell).
[[gnu::always_inline]] inline bool Scan(const char* p, double& value, const char*& end)
{
    const __m128i low = Load(p);
    const __m128i high = Load(p + 16);
    // It ends at the first byte below '!' or above 0x7F (a signed compare takes both),
    // which must be white space; what lies before must be digits, points, signs and marks.
    const __m128i bang = _mm_set1_epi8('!');
    const unsigned ends = Bits(_mm_cmpgt_epi8(bang, low), _mm_cmpgt_epi8(bang, high));
    if (ends == 0) return false;  // 32 bytes or more
    const unsigned length = LowestBit(ends);
    if (!IsBlank(p[length])) return false;  // a control byte or a byte above 0x7F
    const unsigned inNumber = (1u << length) - 1;
    const __m128i zeroChar = _mm_set1_epi8('0');
    const unsigned digits =
        Bits(DigitBytes(_mm_sub_epi8(low, zeroChar)), DigitBytes(_mm_sub_epi8(high, zeroChar))) & inNumber;
    const __m128i pointChar = _mm_set1_epi8('.');
    const unsigned points = Bits(_mm_cmpeq_epi8(low, pointChar), _mm_cmpeq_epi8(high, pointChar)) & inNumber;

    // The few other bytes, a sign at the start and an exponent with its sign, one by one.
    // Without branches where files mix them (signs of numbers and of exponents): a byte
    // at the start that is no sign stays in `rest` and fails as a mark below.
    const unsigned leadingSign = IsSign(*p) ? 1u : 0u;
    unsigned rest = inNumber & ~(digits | points) & ~leadingSign;
    unsigned mantissaEnd = length;
    int exponent = 0;
    if (rest != 0) {
        mantissaEnd = LowestBit(rest);
        if ((p[mantissaEnd] | 0x20) != 'e') return false;
        const unsigned exponentSign = IsSign(p[mantissaEnd + 1]) ? 1u : 0u;
        const unsigned at = mantissaEnd + 1 + exponentSign;
        if ((rest & (rest - 1)) != exponentSign << (mantissaEnd + 1)) return false;  // more than the exponent's sign
        const unsigned count = length - at;
        const unsigned all = ((1u << count) - 1) << at;
        if (count - 1 >= kMostExponentDigits || (digits & all) != all) return false;
        for (unsigned k = at; k < length; ++k) exponent = exponent * 10 + (p[k] - '0');
        const int minus = -static_cast<int>(p[mantissaEnd + 1] == '-');
        exponent = (exponent ^ minus) - minus;
    }
    const unsigned mantissa = ((1u << mantissaEnd) - 1) & ~leadingSign;
    const unsigned point = points & mantissa;
    if ((points & ~mantissa) != 0 || (point & (point - 1)) != 0 || (digits & mantissa) == 0)
        return false;  // a point out of place, two points, or no digit

    // The sign by a multiplication by +1 or -1, which is exact, not by a branch.
    const double sign = kSigns[*p == '-'];
    end = p + length;
    // Leading zeros (and a point among them) are no significant digits; with none at all
    // the span below is empty, and the value zero.
    const unsigned zeros = Bits(_mm_cmpeq_epi8(low, zeroChar), _mm_cmpeq_epi8(high, zeroChar));
    const unsigned first = LowestBit((digits & mantissa & ~zeros) | 1u << mantissaEnd);
    const unsigned pointAt = point != 0 ? LowestBit(point) : mantissaEnd;
    const unsigned span = mantissaEnd - first;  // the significant digits, and the point if it lies among them
    const int q = exponent - (point != 0 ? static_cast<int>(mantissaEnd - pointAt - 1) : 0);
    double magnitude = 0.0;
    if (span <= 16) {
        // One register: the 16 bytes that end where the mantissa ends, the last `span` kept.
        const __m128i values = _mm_sub_epi8(Load(p + mantissaEnd - 16), zeroChar);
        __m128i lanes = _mm_and_si128(values, _mm_and_si128(DigitBytes(values), Load(kEdges.byte + 16 + span)));
        if (point != 0 && pointAt > first) lanes = CloseGap(lanes, pointAt + 16 - mantissaEnd);
        const __m128i eights = EightDigitValues(lanes);
        if (span <= 15) {
            // At most 15 digits: high * 10^8 + low is below 10^15, exact in double.
            const __m128d parts = _mm_cvtepi32_pd(eights);
            const double w = _mm_cvtsd_f64(parts) * 1e8 + _mm_cvtsd_f64(_mm_unpackhi_pd(parts, parts));
            if (decimal_to_double::HasExactPower(q)) {
                value = decimal_to_double::ScaleExactly(w, q) * sign;
                return true;
            }
        }
        const auto high8 = static_cast<std::uint32_t>(_mm_cvtsi128_si32(eights));
        const auto low8 = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(eights, 4)));
        if (!decimal_to_double::Convert(std::uint64_t{high8} * 100000000u + low8, q, magnitude)) return false;
    } else {
        if (span - (pointAt > first && pointAt < mantissaEnd ? 1u : 0u) > decimal_to_double::kMostDigits) return false;
        // Two registers: the 32 bytes that end where the mantissa ends.
        const char* const window = p + mantissaEnd - 32;
        const __m128i values0 = _mm_sub_epi8(Load(window), zeroChar);
        const __m128i values1 = _mm_sub_epi8(Load(window + 16), zeroChar);
        const unsigned char* const last = kEdges.byte + span;
        __m128i lanes0 = _mm_and_si128(values0, _mm_and_si128(DigitBytes(values0), Load(last)));
        __m128i lanes1 = _mm_and_si128(values1, _mm_and_si128(DigitBytes(values1), Load(last + 16)));
        if (point != 0 && pointAt > first) CloseGap(lanes0, lanes1, pointAt + 32 - mantissaEnd);
        if (!decimal_to_double::Convert(DigitsValue(lanes0, lanes1), q, magnitude)) return false;
    }
    value = magnitude * sign;
    return true;
}

// Adds the numbers from p on to the total, at most kRun of them, for as long as the path
// takes them and they start at least kReach bytes before `limit`; p must start a number
// and lie at least kBehind bytes after `begin`. Returns where it stopped.
inline const char* Sum(const char* p, const char* begin, const char* limit, float& total)
{
    if (p - begin < kBehind) return p;
    for (int n = 0; n < kRun && limit - p >= kReach; ++n) {
        double value = 0.0;
        const char* end = nullptr;
        if (!Scan(p, value, end)) return p;
        total = total + static_cast<float>(value);
        p = SkipBlanks(end + 1);  // past the white space that ends it, and any more
    }
    return p;
}

}  // namespace decimal_scan
