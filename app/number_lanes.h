// The scanner's lanes: each takes numbers of one shape from the bytes where a number
// starts, adds its value to the total and moves on to where the next number starts, or
// declines, and number_scan.h tries the next. Each opens with what it takes and why its
// value is the reader's: the nearest double to the number's text, narrowed to float.
// These are the only statements of their bounds.
//
// A lane may read from kBehind bytes before the number's start to kReach bytes after it;
// number_scan.h makes sure that they lie in the block. A number, for every lane, is
// "[sign] digits [. digits] [e [sign] digits]" with at least one digit in the mantissa,
// followed by white space; what else a lane meets, it declines, and the exact path reads.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "decimal_to_double.h"
#include "float_narrowing.h"
#include "powers_of_ten.h"
#include "scan_bytes.h"
#include "white_space.h"

namespace number_lanes {

using namespace scan_bytes;  // NOLINT(google-build-using-namespace): the lanes are written in its words

constexpr int kBehind = 32;
constexpr int kReach = 64;

constexpr unsigned kMostExponentDigits = 4;

// The total plus a number's value, narrowed to float.
inline __m128 AddValue(__m128 total, double value) { return _mm_add_ss(total, _mm_set_ss(static_cast<float>(value))); }

inline constexpr double kSigns[2] = {1.0, -1.0};

// What the 16 bytes at a number's start show, for every lane.
struct FirstBytes {
    const char* p;    // the number's start
    __m128i bytes;    // the 16 bytes from p
    __m128i values;   // less '0'
    __m128i isDigit;  // 0xFF in the digits' lanes
    unsigned ends;    // EndBits
    unsigned digits;  // a bit per digit
};

inline FirstBytes LookAt(const char* p)
{
    const __m128i bytes = Load(p);
    const __m128i values = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    const __m128i isDigit = DigitBytes(values);
    return {p, bytes, values, isDigit, EndBits(bytes), Mask(isDigit)};
}

// 1 when the number at p starts with a sign, else 0; the lanes after the first need it.
inline unsigned LeadingSign(const char* p) { return IsSign(*p) ? 1u : 0u; }

// A number that ends within its first 16 bytes, before the lowest of `first.ends`.
struct ShortNumber {
    unsigned leadingSign;
    unsigned length;    // its bytes, 0 to 15
    unsigned inNumber;  // a bit per byte of it
    unsigned points;    // a bit per point in it
    unsigned rest;      // a bit per byte that is no digit, no point and not the leading sign
};

inline ShortNumber Measure(const FirstBytes& first, unsigned leadingSign)
{
    const unsigned length = LowestBit(first.ends);
    const unsigned inNumber = (1u << length) - 1;
    const unsigned points = Mask(_mm_cmpeq_epi8(first.bytes, _mm_set1_epi8('.'))) & inNumber;
    return {leadingSign, length, inNumber, points, inNumber & ~(first.digits | points) & ~leadingSign};
}

// Whether the 16 bytes from the number's start are eight one-digit numbers, each followed
// by one blank.
inline bool IsOneDigitBatch(const FirstBytes& first)
{
    return first.ends == 0xAAAA && first.digits == 0x5555 && BlankBits(first.bytes) == 0xAAAA;
}

// Takes: eight one-digit numbers, each followed by one blank, in the 16 bytes from p,
// all before `stop`.
// Exact: each is an integer from 0 to 9, exact in float, added to the total one after
// another in file order, each addition rounded once, as the exact path adds them.
[[gnu::always_inline]] inline bool TakeOneDigitBatch(const FirstBytes& first, const char* stop, const char*& pos,
                                                     __m128& total)
{
    // The masks' tests, then the stop, then the whole test: in another order the compiler
    // made the lanes' loop 3 to 10 instructions a long number longer.
    if (first.ends != 0xAAAA || first.digits != 0x5555 || stop - first.p < 16 || !IsOneDigitBatch(first)) return false;
    const __m128i values = _mm_and_si128(first.values, _mm_set1_epi16(0x00FF));
    for (const __m128i four :
         {_mm_unpacklo_epi16(values, _mm_setzero_si128()), _mm_unpackhi_epi16(values, _mm_setzero_si128())}) {
        const __m128 f = _mm_cvtepi32_ps(four);
        total = _mm_add_ss(total, f);
        total = _mm_add_ss(total, _mm_shuffle_ps(f, f, 1));
        total = _mm_add_ss(total, _mm_shuffle_ps(f, f, 2));
        total = _mm_add_ss(total, _mm_shuffle_ps(f, f, 3));
    }
    pos = SkipWhiteSpace(first.p + 16);
    return true;
}

// The two 8-digit values of a mantissa of up to 16 bytes that ends before `end`: the 16
// bytes that end with it, its own kept, leading zeros and all (they add nothing), and the
// point's lane, `pointLane`, closed. Its bytes are digits but for the point, whose lane
// the closing overwrites, so no test for digits is needed.
inline __m128i MantissaValues(const char* end, unsigned bytes, bool hasPoint, unsigned pointLane)
{
    __m128i lanes = _mm_and_si128(_mm_sub_epi8(Load(end - 16), _mm_set1_epi8('0')), Load(LastLanes(16, bytes)));
    if (hasPoint) lanes = CloseGap(lanes, pointLane);
    return EightDigitValues(lanes);
}

// Takes: an integer of up to 15 bytes, sign included.
// Exact: its value w = high * 10^8 + low < 10^15 is exact in double, and so is the sign,
// a multiplication by 1 or -1; it is narrowed to float once.
[[gnu::always_inline]] inline bool TakeInteger(const FirstBytes& first, const ShortNumber& n, const char*& pos,
                                               __m128& total)
{
    const char* const p = first.p;
    if ((n.rest | n.points) != 0 || (first.digits & n.inNumber) == 0 || !IsWhiteSpace(p[n.length])) return false;
    const double w = DoubleOf(MantissaValues(p + n.length, n.length - n.leadingSign, false, 0));
    total = AddValue(total, w * kSigns[*p == '-']);
    pos = SkipWhiteSpace(p + n.length + 1);
    return true;
}

// For a short decimal loaded from 8 bytes before its point, with 1 to 8 integer digits
// and 0 to 7 fraction digits: 0xFF in the lanes of its digits, the 8 before the point and
// the ones after it, and not in the point's lane.
struct ShortDecimalLanes {
    alignas(16) unsigned char lane[8][8][16];
};

constexpr ShortDecimalLanes MakeShortDecimalLanes()
{
    ShortDecimalLanes t{};
    for (int integer = 1; integer <= 8; ++integer)
        for (int fraction = 0; fraction <= 7; ++fraction) {
            for (int k = 8 - integer; k < 8; ++k) t.lane[integer - 1][fraction][k] = 0xFF;
            for (int k = 9; k < 9 + fraction; ++k) t.lane[integer - 1][fraction][k] = 0xFF;
        }
    return t;
}

inline constexpr ShortDecimalLanes kShortDecimalLanes = MakeShortDecimalLanes();

// Takes: a decimal of 1 to 8 integer digits, a point and 0 to 7 fraction digits, sign
// included, in up to 15 bytes. The 16 bytes from 8 before its point hold its integer
// digits at the top of the lower half and its fraction digits at the start of the upper.
// Exact: with F its fraction digits as seven, I * 10^7 + F < 10^15 is exact in double,
// and its one division by 10^7, exact, rounds once (the sign with the divisor).
[[gnu::always_inline]] inline bool TakeShortDecimal(const FirstBytes& first, const ShortNumber& n, const char*& pos,
                                                    __m128& total)
{
    const char* const p = first.p;
    if (n.rest != 0 || (n.points & (n.points - 1)) != 0) return false;
    const unsigned point = n.points != 0 ? LowestBit(n.points) : n.length;
    if (point - n.leadingSign - 1 >= 8 || n.length - point > 8 || !IsWhiteSpace(p[n.length])) return false;
    const unsigned fractionDigits = n.length - point - 1;
    const __m128i values = _mm_sub_epi8(Load(p + point - 8), _mm_set1_epi8('0'));
    const __m128d parts = _mm_cvtepi32_pd(EightDigitValues(
        _mm_and_si128(values, Load(kShortDecimalLanes.lane[point - n.leadingSign - 1][fractionDigits]))));
    const double scaled = _mm_cvtsd_f64(parts) * 1e7 + _mm_cvtsd_f64(_mm_unpackhi_pd(parts, parts));
    total = AddValue(total, scaled / powers_of_ten::kSigned.of[*p == '-'][7]);
    pos = SkipWhiteSpace(p + n.length + 1);
    return true;
}

// Reads the exponent of the number of `length` bytes at p, whose other bytes than digits,
// points and a leading sign are `rest` (not empty): false unless they are an exponent
// mark, perhaps a sign, and 1 to kMostExponentDigits bytes that end the number, digits
// unless the caller finds a point among them. Sets where the mantissa ends and the
// exponent.
inline bool ReadExponent(const char* p, unsigned length, unsigned rest, unsigned& mantissaEnd, int& exponent)
{
    mantissaEnd = LowestBit(rest);
    if ((p[mantissaEnd] | 0x20) != 'e') return false;
    const unsigned exponentSign = IsSign(p[mantissaEnd + 1]) ? 1u : 0u;
    const unsigned at = mantissaEnd + 1 + exponentSign;
    if ((rest & (rest - 1)) != exponentSign << (mantissaEnd + 1)) return false;  // more than the exponent's sign
    // The bytes after it are then digits or points, and a point there fails the caller's
    // test of points; at least one digit, and at most kMostExponentDigits.
    const unsigned count = length - at;
    if (count - 1 >= kMostExponentDigits) return false;
    // The four bytes that end with the exponent, those before its digits cleared as
    // leading zeros; then pairs of digits, and the two pairs.
    std::uint32_t chunk = 0;
    std::memcpy(&chunk, p + length - 4, 4);
    const std::uint32_t keep = ~0u << (8 * (4 - count));
    chunk = (chunk & keep) - (0x30303030u & keep);
    chunk = chunk * 10 + (chunk >> 8);
    const int minus = -static_cast<int>(p[mantissaEnd + 1] == '-');
    exponent = ((static_cast<int>(chunk & 0xFF) * 100 + static_cast<int>((chunk >> 16) & 0xFF)) ^ minus) - minus;
    return true;
}

// Takes: any other number of up to 15 bytes, sign included: one point at most, anywhere
// in the mantissa, and an exponent of up to kMostExponentDigits digits.
// Exact: the mantissa's digits stay where they stand in the bytes loaded first, all else
// cleared, those before the point moved on by one to close its gap; the last digit stands
// in lane m - 1 (m where the mantissa ends), so the two 8-digit values make w * 10^k,
// k = 16 - m. For w of d <= 15 digits, leading zeros counted, k <= 16 - d, and
// w * 5^k < 10^d * 5^(16 - d) = 2^d * 5^16 < 2^53: high * 10^8 + low is exact. What
// remains of the exponent, s = q - k, is one multiplication or division by an exact
// power of ten when |s| <= 22 (the sign with it), which rounds once; further out,
// decimal_to_double::Convert on w itself gives the nearest double, or the lane declines.
[[gnu::always_inline]] inline bool TakeScaledShort(const FirstBytes& first, const ShortNumber& n, const char*& pos,
                                                   __m128& total)
{
    const char* const p = first.p;
    unsigned mantissaEnd = n.length;
    int exponent = 0;
    if (!IsWhiteSpace(p[n.length]) || (n.rest != 0 && !ReadExponent(p, n.length, n.rest, mantissaEnd, exponent)))
        return false;
    const unsigned mantissa = ((1u << mantissaEnd) - 1) & ~n.leadingSign;
    const unsigned point = n.points & mantissa;
    if ((n.points & ~mantissa) != 0 || (point & (point - 1)) != 0 || (first.digits & mantissa) == 0)
        return false;  // a point out of place, two points, or no digit
    const unsigned pointAt = point != 0 ? LowestBit(point) : mantissaEnd;
    const int q = exponent - (point != 0 ? static_cast<int>(mantissaEnd - pointAt - 1) : 0);
    __m128i lanes = _mm_and_si128(_mm_and_si128(first.values, first.isDigit), Load(FirstLanes(mantissaEnd)));
    if (point != 0) lanes = CloseGap(lanes, pointAt);
    const double wScaled = DoubleOf(EightDigitValues(lanes));
    const int scale = q - static_cast<int>(16 - mantissaEnd);
    const double* const powers = powers_of_ten::kSigned.of[*p == '-'];
    if (scale < 0 && scale >= -powers_of_ten::kLargestExact) {
        total = AddValue(total, wScaled / powers[-scale]);
    } else if (scale >= 0 && scale <= powers_of_ten::kLargestExact) {
        total = AddValue(total, wScaled * powers[scale]);
    } else {
        const __m128i eights =
            MantissaValues(p + mantissaEnd, mantissaEnd - n.leadingSign, point != 0, pointAt + 16 - mantissaEnd);
        double magnitude = 0.0;
        if (!decimal_to_double::ConvertOutOfLine(WordOf(eights), q, magnitude)) return false;
        total = AddValue(total, magnitude * kSigns[*p == '-']);
    }
    pos = SkipWhiteSpace(p + n.length + 1);
    return true;
}

// A number of 16 to 31 bytes, as TakeLong reads it: where it ends, where its mantissa
// ends, its point (a bit, 0 without one) and where it lies, its first significant digit
// (the mantissa's end without one) and its written exponent.
struct LongNumber {
    const char* end = nullptr;
    unsigned mantissaEnd = 0;
    unsigned point = 0;
    unsigned pointAt = 0;
    unsigned firstDigit = 0;
    int exponent = 0;
    // 1 when the point lies after the first significant digit and before `to`, else 0.
    unsigned PointAfterFirst(unsigned to) const { return (point & ((1u << to) - 1)) >> firstDigit >> 1 != 0 ? 1u : 0u; }
};

// Measures the number at first.p for TakeLong; `end` is null where it is none of 16 to 31
// bytes that ends with white space, with one point at most, in the mantissa, and a digit.
[[gnu::always_inline]] inline LongNumber MeasureLong(const FirstBytes& first, unsigned leadingSign)
{
    const char* const p = first.p;
    const __m128i high = Load(p + 16);
    const unsigned ends = EndBits(high) << 16;
    if (ends == 0) return {};  // 32 bytes or more
    const unsigned length = LowestBit(ends);
    if (!IsWhiteSpace(p[length])) return {};  // a control byte or a byte from 0x80
    const unsigned inNumber = (1u << length) - 1;
    const __m128i zeroChar = _mm_set1_epi8('0');
    const __m128i pointChar = _mm_set1_epi8('.');
    const unsigned digits = (first.digits | Mask(DigitBytes(_mm_sub_epi8(high, zeroChar))) << 16) & inNumber;
    const unsigned points =
        JoinMasks(_mm_cmpeq_epi8(first.bytes, pointChar), _mm_cmpeq_epi8(high, pointChar)) & inNumber;
    const unsigned rest = inNumber & ~(digits | points) & ~leadingSign;
    unsigned mantissaEnd = length;
    int exponent = 0;
    if (rest != 0 && !ReadExponent(p, length, rest, mantissaEnd, exponent)) return {};
    const unsigned mantissa = ((1u << mantissaEnd) - 1) & ~leadingSign;
    const unsigned point = points & mantissa;
    if ((points & ~mantissa) != 0 || (point & (point - 1)) != 0 || (digits & mantissa) == 0)
        return {};  // a point out of place, two points, or no digit
    const unsigned pointAt = point != 0 ? LowestBit(point) : mantissaEnd;
    // The mantissa holds only digits and the point, so its bytes above '0' are the digits
    // 1 to 9; with none, no digit is kept below, and w is zero.
    const unsigned aboveZero = JoinMasks(_mm_cmpgt_epi8(first.bytes, zeroChar), _mm_cmpgt_epi8(high, zeroChar));
    const unsigned firstDigit = LowestBit((aboveZero & mantissa) | 1u << mantissaEnd);
    return {p + length, mantissaEnd, point, pointAt, firstDigit, exponent};
}

// The digits of the number at p from its first significant one up to `keptEnd`, as three
// 8-digit values: lanes from 32 - `count` on, in the 32 bytes that end where the last of
// them ends. Only digits and the point lie there.
[[gnu::always_inline]] inline __m128i KeptDigitValues(const char* p, const LongNumber& n, unsigned keptEnd)
{
    const unsigned gap = n.PointAfterFirst(keptEnd);
    const unsigned count = keptEnd - n.firstDigit - gap;
    const char* const window = p + keptEnd - 32;
    __m128i bytes0 = Load(window);
    __m128i bytes1 = Load(window + 16);
    if (n.point != 0) {
        // With the point among them, the digits before it move on by one lane, over it:
        // the first `moved` lanes come from the 32 bytes one before (at most kBehind
        // before p, as `keptEnd` is at least 1), none without.
        const unsigned moved = (n.pointAt + 33 - keptEnd) & (0u - gap);
        const unsigned char* const fromBefore = FirstLanes(moved);
        bytes0 = Select(Load(fromBefore), Load(window - 1), bytes0);
        bytes1 = Select(Load(fromBefore + 16), Load(window + 15), bytes1);
    }
    const __m128i zeroChar = _mm_set1_epi8('0');
    const unsigned char* const keptLanes = LastLanes(32, count);
    const __m128i lanes0 = _mm_and_si128(_mm_sub_epi8(bytes0, zeroChar), Load(keptLanes));
    const __m128i lanes1 = _mm_and_si128(_mm_sub_epi8(bytes1, zeroChar), Load(keptLanes + 16));
    return EightDigitValues(lanes0, lanes1);
}

// Takes: a number of 16 to 31 bytes, sign included, an exponent of up to
// kMostExponentDigits digits: its first 19 significant digits (leading zeros are none),
// w, and q, the written exponent less the fraction digits before the last one kept, so
// that the value is w * 10^q, or, with more digits, lies in [w, w + 1) * 10^q.
// Exact: w's three 8-digit values make w in double within one unit in its last place
// (v1 * 10^16 and v2 * 10^8 are exact, and each of the two sums rounds by at most half a
// unit of its result); float_narrowing::ScaleForFloat then gives, for |q| <= 22, a double
// that narrows as the nearest double does, or says it cannot tell, near a point halfway
// between two floats. There, or further out, decimal_to_double::ConvertTruncated on w as
// a 64-bit word gives the nearest double: past 19 digits, of both w and w + 1, which must
// agree, since then every value between them has the same nearest double; else the lane
// declines.
[[gnu::always_inline]] inline bool TakeLong(const FirstBytes& first, unsigned leadingSign, const char*& pos,
                                            __m128& total)
{
    const char* const p = first.p;
    const LongNumber n = MeasureLong(first, leadingSign);
    if (n.end == nullptr) return false;
    const int fractionDigits = n.point != 0 ? static_cast<int>(n.mantissaEnd - n.pointAt - 1) : 0;
    const unsigned significant = n.mantissaEnd - n.firstDigit - n.PointAfterFirst(n.mantissaEnd);
    // Past 19 digits the last ones are dropped: `keptEnd` is one past the last one kept.
    unsigned keptEnd = n.mantissaEnd;
    unsigned dropped = 0;
    if (significant > decimal_to_double::kMostDigits) {
        dropped = significant - decimal_to_double::kMostDigits;
        // From the first significant digit on, every byte is a digit but the point.
        const unsigned last = n.firstDigit + decimal_to_double::kMostDigits;
        keptEnd = last + n.PointAfterFirst(last);
    }
    const int q = n.exponent - fractionDigits + static_cast<int>(dropped);
    // The 8-digit values v1 v2 v3 of lanes 8 to 31; v1 is below 1000, as w has 19 digits
    // at most.
    const __m128i eights = KeptDigitValues(p, n, keptEnd);
    const __m128d upper = _mm_mul_pd(_mm_cvtepi32_pd(eights), _mm_set_pd(1e8, 1e16));
    const double wWithinAUnit = (_mm_cvtsd_f64(upper) + _mm_cvtsd_f64(_mm_unpackhi_pd(upper, upper))) +
                                _mm_cvtsd_f64(_mm_cvtepi32_pd(_mm_srli_si128(eights, 8)));
    double magnitude = 0.0;
    if (!float_narrowing::ScaleForFloat(wWithinAUnit, q, magnitude)) {
        double nearest = 0.0;
        if (!decimal_to_double::ConvertTruncatedOutOfLine(WordOfThree(eights), q, dropped != 0, nearest)) return false;
        magnitude = nearest;
    }
    total = AddValue(total, magnitude * kSigns[*p == '-']);
    pos = SkipWhiteSpace(n.end + 1);
    return true;
}

}  // namespace number_lanes
