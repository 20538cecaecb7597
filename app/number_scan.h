// The reader's fast path: numbers of every common shape, found and converted with SSE2
// one after another and added to the total as they are found. Only number_reader.cpp
// includes it; whatever it declines, the exact path reads.
//
// The shape. "[sign] digits [. digits] [e [sign] digits]" of up to 31 bytes, with at
// most four exponent digits, followed by white space.
//
// Finding one. Sixteen bytes loaded where a number starts give, by compares and bit
// masks, its length (the first byte below '!' or above 0x7F), its point and its digits,
// without a loop over its characters; an exponent's digits are read as one 32-bit word.
// - Eight one-digit numbers each followed by one blank go as one entry.
// - Up to 15 bytes, the low register alone. An integer is loaded again as the 16 bytes
//   that end with it. A short decimal, up to 8 + 7 digits, is loaded again as the 16
//   bytes from 8 before its point: its integer digits stand at the top of the lower
//   half and its fraction digits at the start of the upper half, and a mask keeps just
//   those. Any other mantissa keeps its digits where they stand in the bytes loaded
//   first, those before the point moved on by one byte to close its gap.
// - Longer numbers take 32 bytes; their significant digits, at most the first 19, are
//   loaded again as the 32 bytes that end with the last of them, the bytes before the
//   first cleared, and the digits before the point taken from the 32 bytes one before,
//   which closes its gap.
// Multiply-adds by 10, 100 and 10000 turn the lanes into 8-digit values, and those into
// the number's digits as one integer (for the long ones, in double, within a unit), with
// q the written exponent less the fraction
// digits, plus the digits dropped after the 19th.
//
// One at a time. Two runs side by side, so that each would wait less on its own loads
// and divisions, were measured no faster, and slower on one-digit numbers: the loop is
// bound by the instructions it executes more than by their waiting, and the second
// run's batch only added some.
//
// Why it is exact. An integer of up to 15 digits is high * 10^8 + low < 10^15, exact in
// double. A short decimal is I * 10^7 + F (F as seven fraction digits) over 10^7: I <
// 10^8 and F < 10^7, so the dividend is below 10^15 and exact in double, and the one
// division rounds once, to the nearest double. A mantissa kept where it stands gives
// w * 10^k with k = 16 less the lane after its last digit; for w of d <= 15 digits,
// k <= 16 - d, and w * 5^k < 10^d * 5^(16 - d) = 2^d * 5^16 < 2^53, so w * 10^k is
// exact in double, and with an exact power of ten for what remains of q, one
// multiplication or division rounds once. For the long ones, w * 10^q is the number's
// value exactly, or, past 19 digits, the value lies in [w, w + 1) * 10^q:
// - w in double is within one unit in its last place, and with |q| <= 22
//   decimal_to_double::ScaleForFloat gives a double that narrows to the same float as
//   the nearest double (past 19 digits, as the nearest double of every value in
//   [w, w + 1) * 10^q); where it cannot tell, near a point halfway between two floats,
//   or past 10^22, decimal_to_double::Convert on w as a 64-bit word gives the nearest
//   double, or declines, and:
// - past 19 digits, w and w + 1 are converted: when both give the same double, so does
//   every value between them, since rounding keeps order; else the path declines.
// The double is then narrowed to float, which is the reader's rule, nearest double then
// nearest float; the sign goes on by a multiplication by +1 or -1, which is exact; and
// the floats are added to the total one at a time, in file order, as on the exact path.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "decimal_to_double.h"

namespace number_scan {

// How far before and after a number's start the path reads; the caller makes sure that
// these bytes may be read.
constexpr int kBehind = 32;
constexpr int kReach = 64;

constexpr unsigned kMostExponentDigits = 4;

inline unsigned LowestBit(unsigned bits) { return static_cast<unsigned>(__builtin_ctz(bits)); }

// White space of the C locale: tab to carriage return, and space.
inline bool IsBlank(char c) { return c == ' ' || static_cast<unsigned char>(c - '\t') <= '\r' - '\t'; }

inline const char* SkipBlanks(const char* p)
{
    while (IsBlank(*p)) ++p;  // the block's sentinel is no white space
    return p;
}

inline __m128i Load(const void* at) { return _mm_loadu_si128(static_cast<const __m128i*>(at)); }

// 0xFF in the bytes of `values` (bytes less '0') that are digits: unsigned, at most 9.
inline __m128i DigitBytes(__m128i values) { return _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values); }

// A bit per byte, from each byte's top bit.
inline unsigned Mask(__m128i bytes) { return static_cast<unsigned>(_mm_movemask_epi8(bytes)); }

inline unsigned Bits(__m128i low, __m128i high) { return Mask(low) | Mask(high) << 16; }

// A bit per byte: white space of the C locale.
inline unsigned BlankBits(__m128i bytes)
{
    const __m128i control = _mm_sub_epi8(bytes, _mm_set1_epi8('\t'));
    const __m128i isControl = _mm_cmpeq_epi8(_mm_min_epu8(control, _mm_set1_epi8('\r' - '\t')), control);
    return Mask(_mm_or_si128(isControl, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '))));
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
            counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(Load(from), lineFeed));
        const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
        count += static_cast<unsigned>(_mm_cvtsi128_si32(sums)) +
                 static_cast<unsigned>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
    for (; from < to; ++from) count += *from == '\n';
    return count;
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

// Pairs of lanes (10, 1), then (100, 1), then (10000, 1): lanes 8 to 31 of two registers
// of digit lanes to three 8-digit values, in lanes 0 to 2 (lanes 0 to 7 are left out:
// the callers' are zero).
inline __m128i EightDigitValues(__m128i digits, __m128i moreDigits)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i tens = _mm_set1_epi32(0x0001000A);
    const __m128i pairs1 = _mm_madd_epi16(_mm_unpackhi_epi8(digits, zero), tens);
    const __m128i pairs2 = _mm_madd_epi16(_mm_unpacklo_epi8(moreDigits, zero), tens);
    const __m128i pairs3 = _mm_madd_epi16(_mm_unpackhi_epi8(moreDigits, zero), tens);
    const __m128i hundreds = _mm_set1_epi32(0x00010064);
    const __m128i fours0 = _mm_madd_epi16(_mm_packs_epi32(pairs1, pairs2), hundreds);
    const __m128i fours1 = _mm_madd_epi16(_mm_packs_epi32(pairs3, pairs3), hundreds);
    return _mm_madd_epi16(_mm_packs_epi32(fours0, fours1), _mm_set1_epi32(0x00012710));
}

// The two 8-digit values of 16 digit lanes: lane 0 the first, lane 1 the second.
inline __m128i EightDigitValues(__m128i digits)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i pairs0 = _mm_madd_epi16(_mm_unpacklo_epi8(digits, zero), _mm_set1_epi32(0x0001000A));
    const __m128i pairs1 = _mm_madd_epi16(_mm_unpackhi_epi8(digits, zero), _mm_set1_epi32(0x0001000A));
    const __m128i fours = _mm_madd_epi16(_mm_packs_epi32(pairs0, pairs1), _mm_set1_epi32(0x00010064));
    return _mm_madd_epi16(_mm_packs_epi32(fours, zero), _mm_set1_epi32(0x00012710));
}

// The lanes of `a` where `mask` is set, those of `b` elsewhere.
inline __m128i Select(__m128i mask, __m128i a, __m128i b)
{
    return _mm_xor_si128(b, _mm_and_si128(mask, _mm_xor_si128(a, b)));
}

// Lanes 0 to `upTo` take the byte of the lane before them (lane 0 a zero), the others
// keep theirs: the digits before a point at lane `upTo` close its gap.
inline __m128i CloseGap(__m128i lanes, unsigned upTo)
{
    const __m128i before = Load(kEdges.byte + 64 - (upTo + 1));
    return _mm_or_si128(_mm_and_si128(before, _mm_slli_si128(lanes, 1)), _mm_andnot_si128(before, lanes));
}

// Both compares, then one "or": a branch here would guess wrong on every other number
// of a file whose signs or exponent signs vary.
inline bool IsSign(char c) { return (c == '-') | (c == '+'); }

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

// The two 8-digit values of a mantissa of up to 16 bytes that ends before `end`: the 16
// bytes that end with it, its own kept, leading zeros and all (they add nothing), and the
// point's lane, `pointLane`, closed. Its bytes are digits but for the point, whose lane
// the closing overwrites, so no test for digits is needed.
inline __m128i MantissaValues(const char* end, unsigned bytes, unsigned point, unsigned pointLane)
{
    __m128i lanes = _mm_and_si128(_mm_sub_epi8(Load(end - 16), _mm_set1_epi8('0')), Load(kEdges.byte + 16 + bytes));
    if (point != 0) lanes = CloseGap(lanes, pointLane);
    return EightDigitValues(lanes);
}

// w, as one 64-bit word, from its two 8-digit values.
inline std::uint64_t WordOf(__m128i eights)
{
    return std::uint64_t{static_cast<std::uint32_t>(_mm_cvtsi128_si32(eights))} * 100000000u +
           static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(eights, 4)));
}

// The same from three 8-digit values: v1 * 10^16 + v2 * 10^8 + v3.
inline std::uint64_t WordOfThree(__m128i eights)
{
    return std::uint64_t{static_cast<std::uint32_t>(_mm_cvtsi128_si32(eights))} * 10000000000000000u +
           WordOf(_mm_srli_si128(eights, 4));
}

// The total plus eight one-digit numbers, in order: `values` holds them in its eight
// 16-bit lanes.
inline __m128 AddOneDigitNumbers(__m128 total, __m128i values)
{
    for (const __m128i four :
         {_mm_unpacklo_epi16(values, _mm_setzero_si128()), _mm_unpackhi_epi16(values, _mm_setzero_si128())}) {
        const __m128 f = _mm_cvtepi32_ps(four);
        total = _mm_add_ss(total, f);
        total = _mm_add_ss(total, _mm_shuffle_ps(f, f, 1));
        total = _mm_add_ss(total, _mm_shuffle_ps(f, f, 2));
        total = _mm_add_ss(total, _mm_shuffle_ps(f, f, 3));
    }
    return total;
}

// The total plus a number's value, narrowed to float.
inline __m128 AddValue(__m128 total, double value) { return _mm_add_ss(total, _mm_set_ss(static_cast<float>(value))); }

inline constexpr double kSigns[2] = {1.0, -1.0};

// 10^0 .. 10^22, and the same negated: dividing or multiplying by a negated exact power
// rounds as by the power and gives the sign, so the sign costs no operation of its own.
struct SignedPowers {
    double of[2][decimal_to_double::kLargestExactPower + 1];
};

constexpr SignedPowers MakeSignedPowers()
{
    SignedPowers table{};
    for (int k = 0; k <= decimal_to_double::kLargestExactPower; ++k) {
        table.of[0][k] = decimal_to_double::kExactPowersOfTen[k];
        table.of[1][k] = -decimal_to_double::kExactPowersOfTen[k];
    }
    return table;
}

inline constexpr SignedPowers kSignedPowers = MakeSignedPowers();

// Adds the number at `pos`, which must start one, to the total; false to decline it
// (another shape, or eight one-digit numbers that would reach past `stop`). Otherwise
// `pos` moves on to where the next number starts.
[[gnu::always_inline]] inline bool Find(const char*& pos, const char* stop, __m128& total)
{
    const char* const p = pos;
    const __m128i low = Load(p);
    const __m128i zeroChar = _mm_set1_epi8('0');
    const __m128i bang = _mm_set1_epi8('!');
    const __m128i pointChar = _mm_set1_epi8('.');
    const unsigned lowEnds = Mask(_mm_cmpgt_epi8(bang, low));
    const __m128i lowValues = _mm_sub_epi8(low, zeroChar);
    const __m128i lowIsDigit = DigitBytes(lowValues);
    const unsigned lowDigits = Mask(lowIsDigit);
    if (lowEnds == 0xAAAA && lowDigits == 0x5555 && stop - p >= 16 && BlankBits(low) == 0xAAAA) {
        total = AddOneDigitNumbers(total, _mm_and_si128(lowValues, _mm_set1_epi16(0x00FF)));
        pos = SkipBlanks(p + 16);
        return true;
    }
    const unsigned leadingSign = IsSign(*p) ? 1u : 0u;
    if (lowEnds != 0) {
        // Up to 15 bytes: the mantissa has at most 15 digits, and its value, high * 10^8 +
        // low < 10^15, is exact in double.
        const unsigned length = LowestBit(lowEnds);
        const unsigned inNumber = (1u << length) - 1;
        const unsigned points = Mask(_mm_cmpeq_epi8(low, pointChar)) & inNumber;
        const unsigned rest = inNumber & ~(lowDigits | points) & ~leadingSign;
        // Each lane tests the byte after the number in its own condition: one early test
        // for all three measured 8 % slower on `%.6f` and 24 % on a file of mixed shapes.
        if ((rest | points) == 0 && (lowDigits & inNumber) != 0 && IsBlank(p[length])) {
            // An integer: its value is w, and no power of ten to apply.
            const __m128d parts = _mm_cvtepi32_pd(MantissaValues(p + length, length - leadingSign, 0, 0));
            total = AddValue(
                total, (_mm_cvtsd_f64(parts) * 1e8 + _mm_cvtsd_f64(_mm_unpackhi_pd(parts, parts))) * kSigns[*p == '-']);
            pos = SkipBlanks(p + length + 1);
            return true;
        }
        const unsigned anchor = points != 0 ? LowestBit(points) : length;
        if (rest == 0 && (points & (points - 1)) == 0 && anchor - leadingSign - 1 < 8 && length - anchor <= 8 &&
            IsBlank(p[length])) {
            // A short decimal, up to 8 + 7 digits: the 16 bytes from 8 before its point hold
            // its integer digits at the top of the lower half and its fraction digits at the
            // start of the upper half. I * 10^7 + F (F as seven fraction digits) < 10^15 is
            // exact in double, and its division by 10^7 rounds once.
            const unsigned fractionDigits = length - anchor - 1;
            const __m128i values = _mm_sub_epi8(Load(p + anchor - 8), zeroChar);
            const __m128d parts = _mm_cvtepi32_pd(EightDigitValues(
                _mm_and_si128(values, Load(kShortDecimalLanes.lane[anchor - leadingSign - 1][fractionDigits]))));
            const double scaled = _mm_cvtsd_f64(parts) * 1e7 + _mm_cvtsd_f64(_mm_unpackhi_pd(parts, parts));
            total = AddValue(total, scaled / kSignedPowers.of[*p == '-'][7]);
            pos = SkipBlanks(p + length + 1);
            return true;
        }
        unsigned mantissaEnd = length;
        int exponent = 0;
        if (!IsBlank(p[length]) || (rest != 0 && !ReadExponent(p, length, rest, mantissaEnd, exponent))) return false;
        const unsigned mantissa = ((1u << mantissaEnd) - 1) & ~leadingSign;
        const unsigned point = points & mantissa;
        if ((points & ~mantissa) != 0 || (point & (point - 1)) != 0 || (lowDigits & mantissa) == 0)
            return false;  // a point out of place, two points, or no digit
        const unsigned pointAt = point != 0 ? LowestBit(point) : mantissaEnd;
        const int q = exponent - (point != 0 ? static_cast<int>(mantissaEnd - pointAt - 1) : 0);
        // The digits where they stand in the bytes already loaded, all else cleared, and
        // those before the point moved on by one to close its gap: the last digit stands
        // in lane mantissaEnd - 1, so the two 8-digit values make w * 10^k, k = 16 -
        // mantissaEnd. For w of d <= 15 digits, leading zeros counted, k <= 16 - d, and
        // w * 5^k < 10^d * 5^(16 - d) = 2^d * 5^16 < 2^53: high * 10^8 + low is exact.
        __m128i lanes = _mm_and_si128(_mm_and_si128(lowValues, lowIsDigit), Load(kEdges.byte + 64 - mantissaEnd));
        if (point != 0) lanes = CloseGap(lanes, pointAt);
        const __m128d parts = _mm_cvtepi32_pd(EightDigitValues(lanes));
        const double exact = _mm_cvtsd_f64(parts) * 1e8 + _mm_cvtsd_f64(_mm_unpackhi_pd(parts, parts));
        const int scale = q - static_cast<int>(16 - mantissaEnd);
        const double* const powers = kSignedPowers.of[*p == '-'];
        if (scale < 0 && scale >= -decimal_to_double::kLargestExactPower) {
            total = AddValue(total, exact / powers[-scale]);
        } else if (scale >= 0 && scale <= decimal_to_double::kLargestExactPower) {
            total = AddValue(total, exact * powers[scale]);
        } else {
            // A far exponent: w itself, from the 16 bytes that end with the mantissa.
            const __m128i eights =
                MantissaValues(p + mantissaEnd, mantissaEnd - leadingSign, point, pointAt + 16 - mantissaEnd);
            double magnitude = 0.0;
            if (!decimal_to_double::Convert(WordOf(eights), q, magnitude)) return false;
            total = AddValue(total, magnitude * kSigns[*p == '-']);
        }
        pos = SkipBlanks(p + length + 1);
        return true;
    }
    const __m128i high = Load(p + 16);
    const unsigned ends = Mask(_mm_cmpgt_epi8(bang, high)) << 16;
    if (ends == 0) return false;  // 32 bytes or more
    const unsigned length = LowestBit(ends);
    if (!IsBlank(p[length])) return false;  // a control byte or a byte above 0x7F
    const unsigned inNumber = (1u << length) - 1;
    const unsigned digits = (lowDigits | Mask(DigitBytes(_mm_sub_epi8(high, zeroChar))) << 16) & inNumber;
    const unsigned points = Bits(_mm_cmpeq_epi8(low, pointChar), _mm_cmpeq_epi8(high, pointChar)) & inNumber;
    const unsigned rest = inNumber & ~(digits | points) & ~leadingSign;
    unsigned mantissaEnd = length;
    int exponent = 0;
    if (rest != 0 && !ReadExponent(p, length, rest, mantissaEnd, exponent)) return false;
    const unsigned mantissa = ((1u << mantissaEnd) - 1) & ~leadingSign;
    const unsigned point = points & mantissa;
    if ((points & ~mantissa) != 0 || (point & (point - 1)) != 0 || (digits & mantissa) == 0)
        return false;  // a point out of place, two points, or no digit
    const unsigned pointAt = point != 0 ? LowestBit(point) : mantissaEnd;
    const int fractionDigits = point != 0 ? static_cast<int>(mantissaEnd - pointAt - 1) : 0;
    // Leading zeros (and a point among them) are no significant digits; with none at
    // all no digit is kept below, and w is zero.
    // The mantissa holds only digits and the point, so its bytes above '0' are the digits
    // 1 to 9.
    const unsigned aboveZero = Bits(_mm_cmpgt_epi8(low, zeroChar), _mm_cmpgt_epi8(high, zeroChar));
    const unsigned first = LowestBit((aboveZero & mantissa) | 1u << mantissaEnd);
    // 1 when the point lies after the first significant digit and before `to`, else 0:
    // from its bit, without the compares and their flags, which the compiler keeps in
    // memory and reads back wider than it wrote them.
    const auto pointAfterFirst = [point, first](unsigned to) {
        return (point & ((1u << to) - 1)) >> first >> 1 != 0 ? 1u : 0u;
    };
    const unsigned significant = mantissaEnd - first - pointAfterFirst(mantissaEnd);
    // Past 19 digits the last ones are dropped: `end` is one past the last one kept.
    unsigned end = mantissaEnd;
    unsigned dropped = 0;
    if (significant > decimal_to_double::kMostDigits) {
        dropped = significant - decimal_to_double::kMostDigits;
        // From the first significant digit on, every byte is a digit but the point.
        const unsigned last = first + decimal_to_double::kMostDigits;
        end = last + pointAfterFirst(last);
    }
    const int q = exponent - fractionDigits + static_cast<int>(dropped);
    // The digits kept: lanes from 32 - `count` on, in the 32 bytes that end where the
    // last of them ends. Only digits and the point lie there.
    const unsigned gap = pointAfterFirst(end);
    const unsigned count = end - first - gap;
    const char* const window = p + end - 32;
    __m128i bytes0 = Load(window);
    __m128i bytes1 = Load(window + 16);
    if (point != 0) {
        // With the point among them, the digits before it move on by one lane, over it:
        // the first `moved` lanes come from the 32 bytes one before (at most kBehind
        // before p, as `end` is at least 1), none without. This branch is guessed right
        // in a file of integers or of decimals; whether the point lies among the kept
        // digits is not guessed, as both come mixed in a file.
        const unsigned moved = (pointAt + 33 - end) & (0u - gap);
        const unsigned char* const fromBefore = kEdges.byte + 64 - moved;
        bytes0 = Select(Load(fromBefore), Load(window - 1), bytes0);
        bytes1 = Select(Load(fromBefore + 16), Load(window + 15), bytes1);
    }
    const unsigned char* const kept = kEdges.byte + count;
    const __m128i lanes0 = _mm_and_si128(_mm_sub_epi8(bytes0, zeroChar), Load(kept));
    const __m128i lanes1 = _mm_and_si128(_mm_sub_epi8(bytes1, zeroChar), Load(kept + 16));
    // The 8-digit values v1 v2 v3 of lanes 8 to 31; v1 is below 1000, as w has 19 digits
    // at most.
    const __m128i eights = EightDigitValues(lanes0, lanes1);
    // w in double: v1 * 10^16 and v2 * 10^8 are exact (below 2^10 * 2^38 and 2^27 * 2^19),
    // and each of the two sums rounds by at most half a unit in the last place of the
    // second one's result, so w is off by at most one unit.
    const __m128d upper = _mm_mul_pd(_mm_cvtepi32_pd(eights), _mm_set_pd(1e8, 1e16));
    const double approx = (_mm_cvtsd_f64(upper) + _mm_cvtsd_f64(_mm_unpackhi_pd(upper, upper))) +
                          _mm_cvtsd_f64(_mm_cvtepi32_pd(_mm_srli_si128(eights, 8)));
    double magnitude = 0.0;
    if (!decimal_to_double::ScaleForFloat(approx, q, magnitude)) {
        // Near a point where narrowing changes, or past the exact powers of ten, the
        // nearest double itself, from w as a 64-bit word. (A double of its own: the
        // conversion takes its address, which would keep `magnitude` in memory.)
        double nearest = 0.0;
        if (!decimal_to_double::ConvertTruncated(WordOfThree(eights), q, dropped != 0, nearest)) return false;
        magnitude = nearest;
    }
    total = AddValue(total, magnitude * kSigns[*p == '-']);
    pos = SkipBlanks(p + length + 1);  // past the white space that ends it, and any more
    return true;
}

// Adds the numbers from p on to the total, one after another, for as long as the path
// takes them and they start at least kReach bytes before `limit`; p must start a number
// and lie at least kBehind bytes after `begin`. Returns where it stopped.
inline const char* Sum(const char* p, const char* begin, const char* limit, float& total)
{
    if (p - begin < kBehind || limit - p <= kReach) return p;
    const char* const end = limit - kReach;
    __m128 sum = _mm_set_ss(total);
    while (p < end && Find(p, end, sum)) {
    }
    total = _mm_cvtss_f32(sum);
    return p;
}

}  // namespace number_scan
