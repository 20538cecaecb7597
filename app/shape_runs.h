// Runs of one shape: numbers that a program writes keep their layout from the number's
// end, and only the sign and the count of integer digits vary. Once a number shows such
// a shape, RunOfShape takes the numbers that follow for as long as they keep it, two a
// round. What it does not take, the lanes of number_lanes.h and the exact path read.
//
// The shapes: fixed point, "[sign] digits . N digits" for N from 1 to 15 and integers
// (N = 0), of at most 15 digits; and scientific, "[sign] digit [. N digits] e sign two
// digits" for N from 0 to 10, %.Ne as the C library writes it. Each is described by what
// each of the 16 bytes that end with a number of it holds (ShapeLanes); a round loads
// 32 bytes, finds the two numbers' ends in one mask of white space, checks each number's
// 16 bytes against its shape in one saturating subtraction, and turns both into their
// values by multiply-adds whose weights come with the shape.
#pragma once

#include <emmintrin.h>
#if defined(__SSSE3__)
#include <tmmintrin.h>
#endif
#if defined(__SSE4_1__)
#include <smmintrin.h>
#endif

#include <cstdint>

#include "powers_of_ten.h"
#include "scan_bytes.h"
#include "white_space.h"

namespace shape_runs {

using namespace scan_bytes;  // NOLINT(google-build-using-namespace): the runs are written in its words

enum class Kind : unsigned char { None, FixedPoint, Scientific };

// A fixed-point number fills its 16 lanes with 15 digits and the point, a scientific
// one with a digit, the point, 10 digits and its exponent.
constexpr int kMostFixedFraction = 15;
constexpr int kMostScientificFraction = 10;
constexpr int kFirstScientific = kMostFixedFraction + 1;
constexpr int kShapes = kFirstScientific + kMostScientificFraction + 1;  // fixed point, then scientific, by N

// What the 16 bytes that end with a number of one shape hold, lane 15 its last byte:
// each byte less `base` must be at most `most` (digits: '0' and 9; the point: '.' and 0;
// the exponent mark, taken as lower case by `lower`: 'e' and 0; the exponent's sign:
// '+' and 2, the comma between them ruled out by its value). The lanes before the number
// are cleared, and
// the same bytes less `base` are its digits, 0 in the other lanes. Three levels of
// multiply-adds make the digits of each half of the lanes one value, the point's lane
// weighing nothing and the level above making up for the shorter group: `pairs` (lanes
// into pairs), `quads` (pairs into fours), `eights` (fours into eights, for two numbers
// at once after they are packed); the value is then high * `factor` + low.
struct ShapeLanes {
    alignas(16) unsigned char lower[16];
    alignas(16) unsigned char base[16];
    alignas(16) unsigned char most[16];
    alignas(16) signed char pairs[16];
    alignas(16) std::int16_t pairs16[16];  // the same as 16-bit weights, without SSSE3
    alignas(16) std::int16_t quads[8];
    alignas(16) std::int16_t eights[8];
    alignas(16) double divisors[4][2];  // 10^N, with the signs of two numbers (bit 0, bit 1)
    double factor;
    unsigned leastBytes, mostBytes;  // the number's bytes, a leading sign left out
    Kind kind;
    int fraction;  // N
};

namespace detail {

constexpr int kNone = -1;

// The weights of one level: groups of two of the level below, of the given scales (the
// power of ten of their last digit, kNone without digits). Sets each group's scale.
constexpr void Combine(const int* below, int* scales, std::int16_t* weights, int groups)
{
    for (int g = 0; g < groups; ++g) {
        const int high = below[2 * g], low = below[2 * g + 1];
        if (high != kNone && low != kNone) {
            weights[2 * g] = static_cast<std::int16_t>(powers_of_ten::Of(high - low));
            weights[2 * g + 1] = 1;
            scales[g] = low;
        } else {
            weights[2 * g] = high != kNone ? 1 : 0;
            weights[2 * g + 1] = low != kNone ? 1 : 0;
            scales[g] = high != kNone ? high : low;
        }
    }
}

constexpr ShapeLanes MakeShape(Kind kind, int fraction)
{
    ShapeLanes s{};
    s.kind = kind;
    s.fraction = fraction;
    // Each lane's digit position (its power of ten in the mantissa), or kNone.
    int position[16] = {};
    for (int lane = 0; lane < 16; ++lane) {
        const int fromEnd = 15 - lane;
        position[lane] = kNone;
        s.base[lane] = '0';
        s.most[lane] = 9;
        if (kind == Kind::FixedPoint) {
            if (fraction > 0 && fromEnd == fraction) {
                s.base[lane] = '.';
                s.most[lane] = 0;
            } else {
                position[lane] = fraction > 0 && fromEnd > fraction ? fromEnd - 1 : fromEnd;
            }
            continue;
        }
        // Scientific: two exponent digits, its sign, the mark, N digits, the point, one digit.
        const int mantissaFromEnd = fromEnd - 4;
        if (fromEnd == 2) {
            s.base[lane] = '+';
            s.most[lane] = 2;
        } else if (fromEnd == 3) {
            s.lower[lane] = 0x20;
            s.base[lane] = 'e';
            s.most[lane] = 0;
        } else if (fromEnd >= 4 && fraction > 0 && mantissaFromEnd == fraction) {
            s.base[lane] = '.';
            s.most[lane] = 0;
        } else if (fromEnd >= 4 && mantissaFromEnd <= fraction + (fraction > 0 ? 1 : 0)) {
            position[lane] = fraction > 0 && mantissaFromEnd > fraction ? mantissaFromEnd - 1 : mantissaFromEnd;
        }
    }
    // Level one: digit lanes into pairs. The exponent's two digits make a pair of their
    // own (10, 1), and its sign, 0 for '+' and 2 for '-' (1 for the comma between them),
    // one with the mark (0, 1); the levels above leave both out.
    int pairScale[8] = {}, quadScale[4] = {}, eightScale[2] = {};
    std::int16_t weights[16] = {};
    Combine(position, pairScale, weights, 8);
    if (kind == Kind::Scientific) {
        weights[13] = 1;
        weights[14] = 10;
        weights[15] = 1;
    }
    for (int lane = 0; lane < 16; ++lane) {
        s.pairs[lane] = static_cast<signed char>(weights[lane]);
        s.pairs16[lane] = weights[lane];
    }
    Combine(pairScale, quadScale, s.quads, 4);
    std::int16_t eightWeights[4] = {};
    Combine(quadScale, eightScale, eightWeights, 2);
    // For two numbers at once: their fours packed and shuffled to (first's 0 1, second's
    // 0 1, first's 2 3, second's 2 3), so that the eights come as high, high, low, low.
    for (int k = 0; k < 2; ++k) {
        s.eights[4 * k] = eightWeights[2 * k];
        s.eights[4 * k + 1] = eightWeights[2 * k + 1];
        s.eights[4 * k + 2] = eightWeights[2 * k];
        s.eights[4 * k + 3] = eightWeights[2 * k + 1];
    }
    s.factor =
        eightScale[0] != kNone && eightScale[1] != kNone ? powers_of_ten::Of(eightScale[0] - eightScale[1]) : 1.0;
    const double power = powers_of_ten::Of(fraction);
    for (int signs = 0; signs < 4; ++signs) {
        s.divisors[signs][0] = (signs & 1) != 0 ? -power : power;
        s.divisors[signs][1] = (signs & 2) != 0 ? -power : power;
    }
    if (kind == Kind::FixedPoint) {
        s.leastBytes = fraction > 0 ? static_cast<unsigned>(fraction) + 1 : 1;
        s.mostBytes = fraction > 0 ? 16 : 15;
    } else {
        s.leastBytes = s.mostBytes = static_cast<unsigned>(fraction + (fraction > 0 ? 1 : 0) + 5);
    }
    return s;
}

struct ShapeTable {
    ShapeLanes of[kShapes];
};

constexpr ShapeTable MakeShapeTable()
{
    ShapeTable t{};
    for (int n = 0; n <= kMostFixedFraction; ++n) t.of[n] = MakeShape(Kind::FixedPoint, n);
    for (int n = 0; n <= kMostScientificFraction; ++n) t.of[kFirstScientific + n] = MakeShape(Kind::Scientific, n);
    return t;
}

}  // namespace detail

inline constexpr detail::ShapeTable kShapeLanes = detail::MakeShapeTable();

// 10^q and 1, or 1 and 10^-q, for |q| <= 22: w * up / down is one rounding.
struct ScaleTable {
    double up[2 * powers_of_ten::kLargestExact + 1];
    double down[2][2 * powers_of_ten::kLargestExact + 1];  // by the number's sign
};

constexpr ScaleTable MakeScaleTable()
{
    ScaleTable t{};
    for (int q = -powers_of_ten::kLargestExact; q <= powers_of_ten::kLargestExact; ++q) {
        const int i = q + powers_of_ten::kLargestExact;
        t.up[i] = q > 0 ? powers_of_ten::Of(q) : 1.0;
        t.down[0][i] = q < 0 ? powers_of_ten::Of(-q) : 1.0;
        t.down[1][i] = -t.down[0][i];
    }
    return t;
}

inline constexpr ScaleTable kScales = MakeScaleTable();

// The pairs of digit lanes, by the shape's first weights.
[[gnu::always_inline]] inline __m128i PairValues(__m128i digits, const ShapeLanes& shape)
{
#if defined(__SSSE3__)
    return _mm_maddubs_epi16(digits, Load(shape.pairs));
#else
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_madd_epi16(_mm_unpacklo_epi8(digits, zero), Load(shape.pairs16));
    const __m128i high = _mm_madd_epi16(_mm_unpackhi_epi8(digits, zero), Load(shape.pairs16 + 8));
    return _mm_packs_epi32(low, high);
#endif
}

[[gnu::always_inline]] inline bool IsZero(__m128i bytes)
{
#if defined(__SSE4_1__)
    return _mm_testz_si128(bytes, bytes) != 0;
#else
    return Mask(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())) == 0xFFFF;
#endif
}

// One number of a round: where it starts, its length, the white space after it.
struct Placed {
    const char* start;
    unsigned length;
};

// A number's digits in its shape's lanes turned into its four-digit groups, and the
// lanes where it breaks the shape or'ed into `broken` (not 0 there): its bytes, a leading
// sign left out, each at most its lane's most. `fits` is 1 when its length suits the
// shape and white space follows it; `exponent`, for scientific shapes, its exponent.
// The rounds of mixed shapes (mixed_shapes.h) read every shape as a scientific one, with
// `exponentLanes` 0 for fixed point, whose `lower` is 0 too: its last lanes are digits.
template <Kind kind>
[[gnu::always_inline]] inline __m128i QuadsOf(const Placed& n, const ShapeLanes& shape, __m128i& broken, unsigned& fits,
                                              int& exponent, unsigned exponentLanes = ~0u)
{
    const unsigned bytes = n.length - (IsSign(*n.start) ? 1u : 0u);
    const __m128i keep = Load(LastLanes(16, bytes));
    __m128i lanes = Load(n.start + n.length - 16);
    if (kind == Kind::Scientific) lanes = _mm_or_si128(lanes, Load(shape.lower));
    const __m128i digits = _mm_and_si128(_mm_sub_epi8(lanes, Load(shape.base)), keep);
    broken = _mm_or_si128(broken, _mm_subs_epu8(digits, Load(shape.most)));
    fits =
        (bytes - shape.leastBytes <= shape.mostBytes - shape.leastBytes ? 1u : 0u) & WhiteSpaceBit(n.start[n.length]);
    const __m128i pairs = PairValues(digits, shape);
    if (kind == Kind::Scientific) {
        // The last two pairs: the exponent's sign, 0, 1 (a comma) or 2, and its digits.
        const unsigned signAndDigits =
            static_cast<unsigned>(_mm_cvtsi128_si32(_mm_srli_si128(pairs, 12))) & exponentLanes;
        const unsigned sign = signAndDigits & 0xFFFF;
        const auto magnitude = static_cast<int>(signAndDigits >> 16);
        fits &= ~sign & 1;
        exponent = sign != 0 ? -magnitude : magnitude;
    }
    return _mm_madd_epi16(pairs, Load(shape.quads));
}

// Adds the numbers from `pos` on to the total for as long as they have the shape, two a
// round, and moves `pos` to where the first one it does not take starts; returns how
// many it took.
// Reads as the lanes do, up to kReach bytes after a number's start before `stop`.
//
// Why it is exact. Fixed point: X = I * 10^N + F, the digits of at most 15 digits as one
// integer below 10^15, is exact in double (high * factor + low: both parts and their sum
// are integers below 2^53), and its one division by 10^N, an exact double, with the sign,
// rounds once. Scientific: the mantissa M of at most 11 digits is exact, q = exponent - N
// is kept within +/-22, and M * up / down, one of them 1 and the other 10^|q| (exact),
// is one rounding. The values are narrowed to float and added in file order.
//
// `spaced`: for numbers with more than one blank between them (aligned in columns, say),
// which costs a run of one blank between them some 8 instructions a number.
template <Kind kind, bool spaced>
[[gnu::always_inline]] inline unsigned RunOfShape(const ShapeLanes& shape, const char*& pos, const char* stop,
                                                  __m128& total)
{
    const char* p = pos;
    unsigned taken = 0;
    while (p < stop) {
        // The two numbers' ends: the first byte below '!' or from 0x80 on, and the next
        // after it; each must be white space. A number longer than the 32 bytes, or with
        // another byte below '!' in it, fails its shape.
        const __m128i low = Load(p), high = Load(p + 16);
        const unsigned ends = EndBits(low) | EndBits(high) << 16;
        const unsigned length1 = LowestBit(ends | 0x80000000u);
        unsigned start2 = length1 + 1, endsAfter = ends >> length1 >> 1;
        if (spaced && (endsAfter & 1) != 0) {  // a blank after the first: then length1 < 31
            start2 = FirstNonBlank(low, high, length1 + 1, 31);
            endsAfter = ends >> start2;
        }
        const Placed first{p, length1};
        const Placed second{p + start2, LowestBit(endsAfter | 0x80000000u)};
        __m128i broken1 = _mm_setzero_si128();
        unsigned firstFits = 0, secondFits = 0;
        int exponent1 = 0, exponent2 = 0;
        const __m128i quads1 = QuadsOf<kind>(first, shape, broken1, firstFits, exponent1);
        __m128i broken = broken1;
        const __m128i quads2 = QuadsOf<kind>(second, shape, broken, secondFits, exponent2);
        // Both fit, as in a run they do: one test for the two.
        if ((firstFits & secondFits) == 0 || !IsZero(broken)) {
            if (firstFits == 0 || !IsZero(broken1)) break;
            secondFits = 0;
        }
        const __m128i both = _mm_madd_epi16(_mm_shuffle_epi32(_mm_packs_epi32(quads1, quads2), _MM_SHUFFLE(3, 1, 2, 0)),
                                            Load(shape.eights));
        const __m128d x = _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(both), _mm_load1_pd(&shape.factor)),
                                     _mm_cvtepi32_pd(_mm_srli_si128(both, 8)));
        const unsigned signs = (*first.start == '-' ? 1u : 0u) | (*second.start == '-' ? 2u : 0u);
        __m128 values;
        if (kind == Kind::FixedPoint) {
            values = _mm_cvtpd_ps(_mm_div_pd(x, _mm_load_pd(shape.divisors[signs])));
        } else {
            const int q1 = exponent1 - shape.fraction + powers_of_ten::kLargestExact;
            const int q2 = exponent2 - shape.fraction + powers_of_ten::kLargestExact;
            constexpr unsigned kQs = 2 * powers_of_ten::kLargestExact;
            if (static_cast<unsigned>(q1) > kQs) break;
            if (static_cast<unsigned>(q2) > kQs) secondFits = 0;
            const int i2 = secondFits != 0 ? q2 : powers_of_ten::kLargestExact;
            const __m128d up = _mm_loadh_pd(_mm_load_sd(&kScales.up[q1]), &kScales.up[i2]);
            const __m128d down = _mm_loadh_pd(_mm_load_sd(&kScales.down[signs & 1][q1]), &kScales.down[signs >> 1][i2]);
            values = _mm_cvtpd_ps(_mm_div_pd(_mm_mul_pd(x, up), down));
        }
        total = _mm_add_ss(total, values);
        if (secondFits == 0) {
            // Perhaps of another shape, perhaps too long for this round: the next round
            // starts with it.
            ++taken;
            p = second.start;
            continue;
        }
        total = _mm_add_ss(total, _mm_shuffle_ps(values, values, 1));
        taken += 2;
        p = second.start + second.length + 1;
        if (spaced && IsWhiteSpace(*p)) p = SkipWhiteSpace(p + 1);
    }
    // Handed back where a number starts, past any more white space.
    pos = SkipWhiteSpace(p);
    return taken;
}

// The shape of the number at p, if it has one of the shapes above: its index in
// kShapeLanes, or -1. Only a guess from its layout: RunOfShape checks every number.
// `spaced` when more than one blank follows it.
inline int ShapeAt(const char* p, bool& spaced)
{
    const __m128i low = Load(p), high = Load(p + 16);
    const unsigned blanks = BlankBits(low) | BlankBits(high) << 16;
    const unsigned length = LowestBit(blanks | 0x80000000u);
    const unsigned sign = IsSign(*p) ? 1u : 0u;
    if (length > 17) return -1;
    spaced = (blanks >> length >> 1 & 1) != 0;
    const unsigned inNumber = (1u << length) - 1;
    const __m128i point = _mm_set1_epi8('.');
    const unsigned points = JoinMasks(_mm_cmpeq_epi8(low, point), _mm_cmpeq_epi8(high, point)) & inNumber;
    const char mark = static_cast<char>(p[length >= 4 ? length - 4 : 0] | 0x20);
    if (length >= 4 && mark == 'e' && IsSign(p[length - 3])) {
        const unsigned mantissaEnd = length - 4;
        if (points == 0) return mantissaEnd == sign + 1 ? kFirstScientific : -1;
        const unsigned at = LowestBit(points);
        const int fraction = static_cast<int>(mantissaEnd - at - 1);
        if (at != sign + 1 || fraction < 1 || fraction > kMostScientificFraction) return -1;
        return kFirstScientific + fraction;
    }
    if (points == 0) return length - sign >= 2 ? 0 : -1;
    const int fraction = static_cast<int>(length - LowestBit(points) - 1);
    return fraction >= 1 && fraction <= kMostFixedFraction ? fraction : -1;
}

// Where a run stopped, its total and how many numbers it took.
struct RunEnd {
    const char* pos;
    __m128 total;
    unsigned taken;
};

// The run of the shape of the number at `pos`, if it has one. Out of line, and with all
// it changes returned, so that the caller's position and total stay in registers; static,
// so that each copy of the fast path (scan_levels.h) has its own.
[[gnu::noinline]] static inline RunEnd RunFrom(const char* pos, const char* stop, __m128 total)
{
    bool spaced = false;
    const int index = ShapeAt(pos, spaced);
    if (index < 0) return {pos, total, 0};
    const ShapeLanes& shape = kShapeLanes.of[index];
    unsigned taken = 0;
    if (shape.kind == Kind::FixedPoint) {
        taken = spaced ? RunOfShape<Kind::FixedPoint, true>(shape, pos, stop, total)
                       : RunOfShape<Kind::FixedPoint, false>(shape, pos, stop, total);
    } else {
        taken = spaced ? RunOfShape<Kind::Scientific, true>(shape, pos, stop, total)
                       : RunOfShape<Kind::Scientific, false>(shape, pos, stop, total);
    }
    return {pos, total, taken};
}

}  // namespace shape_runs
