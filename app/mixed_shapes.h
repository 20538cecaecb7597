// Numbers of the runs' shapes, each of its own: in a file whose shapes change from one
// number to the next, a round takes two numbers, each checked against the shape that
// its own layout suggests, without a branch between the shapes. What it does not take,
// number_scan.h gives to the lanes.
//
// The shapes are those of shape_runs.h: fixed point "[sign] digits . N digits" for N
// from 0 to 15 (N = 0 without the point: integers of 2 to 15 digits) in at most 16 bytes
// after the sign, and scientific "[sign] digit [. N digits] e sign two digits" for N
// from 0 to 10. A number's slot in the table comes from where its first point lies
// before its mantissa's end and whether the byte four before its end is an exponent
// mark; that is only a guess, and the shape's lanes check every byte, as a run's do.
#pragma once

#include <emmintrin.h>

#include "powers_of_ten.h"
#include "scan_bytes.h"
#include "shape_runs.h"
#include "white_space.h"

namespace mixed_shapes {

using namespace scan_bytes;  // NOLINT(google-build-using-namespace): the rounds are written in its words
using shape_runs::Kind;
using shape_runs::ShapeLanes;

using shape_runs::kMostFixedFraction;
using shape_runs::kMostScientificFraction;

// A slot for each value of (mantissa's end - first point) & 31, fixed point then
// scientific: N + 1 with a point, 0 for a fixed-point number without one, 28 (-4) for a
// scientific one without one. Slots of no shape take nothing.
constexpr unsigned kSlots = 32;
constexpr unsigned kNoPointScientific = kSlots - 4;

struct ShapeSlots {
    ShapeLanes of[2 * kSlots];
    unsigned exponentLanes[2 * kSlots];  // ~0 for scientific shapes: their last lanes are the exponent
};

namespace detail {

constexpr ShapeLanes NoShape()
{
    ShapeLanes s = shape_runs::detail::MakeShape(Kind::FixedPoint, 0);
    s.leastBytes = s.mostBytes = 255;  // no number of a round has as many bytes
    return s;
}

constexpr ShapeSlots MakeShapeSlots()
{
    ShapeSlots t{};
    for (unsigned k = 0; k < 2 * kSlots; ++k) {
        t.of[k] = NoShape();
        t.exponentLanes[k] = k < kSlots ? 0u : ~0u;
    }
    t.of[0] = shape_runs::detail::MakeShape(Kind::FixedPoint, 0);
    // One-digit numbers come eight at a time in the lanes' batch, faster than two a round.
    t.of[0].leastBytes = 2;
    for (int n = 1; n <= kMostFixedFraction; ++n)
        t.of[static_cast<unsigned>(n) + 1] = shape_runs::detail::MakeShape(Kind::FixedPoint, n);
    t.of[kSlots + kNoPointScientific] = shape_runs::detail::MakeShape(Kind::Scientific, 0);
    for (int n = 1; n <= kMostScientificFraction; ++n)
        t.of[kSlots + static_cast<unsigned>(n) + 1] = shape_runs::detail::MakeShape(Kind::Scientific, n);
    return t;
}

}  // namespace detail

inline constexpr ShapeSlots kShapeSlots = detail::MakeShapeSlots();

// The slot of the number that ends at `end` (its bytes from the round's start), from
// `scientific` (1 when the byte four before the end is an exponent mark) and `points`,
// the round's points from the number's start on.
[[gnu::always_inline]] inline unsigned SlotOf(unsigned end, unsigned scientific, unsigned points)
{
    const unsigned firstPoint = LowestBit(points | 1u << end);
    return scientific * kSlots + ((end - 4 * scientific - firstPoint) & (kSlots - 1));
}

// A number of a round in its slot's shape: as shape_runs::QuadsOf.
[[gnu::always_inline]] inline __m128i QuadsOf(const shape_runs::Placed& n, unsigned slot, __m128i& broken,
                                              unsigned& fits, int& exponent)
{
    return shape_runs::QuadsOf<Kind::Scientific>(n, kShapeSlots.of[slot], broken, fits, exponent,
                                                 kShapeSlots.exponentLanes[slot]);
}

// Takes the two numbers from `pos` when both have a shape, or the first alone, and moves
// `pos` to the next number, past the blanks before it (a blank only where the first alone
// is taken and the blanks after it run past the round's 32 bytes); returns how many it
// took: 0, 1 or 2. Reads from 16 bytes before `pos` to 32 after it.
//
// Why it is exact. Fixed point: X = I * 10^N + F, at most 15 digits as one integer below
// 10^15, is exact in double (high * factor + low: both parts and their sum are integers
// below 2^53), multiplied by 1 exactly, and divided once by 10^N, an exact double, with
// the sign: one rounding. Scientific: the mantissa M of at most 11 digits is exact,
// q = exponent - N is kept within +/-22, and M * up / down, one of them 1 and the other
// 10^|q| (exact), is one rounding. The values are narrowed to float and added in file
// order.
[[gnu::always_inline]] inline unsigned TakeRound(const char*& pos, __m128& total)
{
    const char* const p = pos;
    const __m128i low = Load(p), high = Load(p + 16);
    const unsigned ends = EndBits(low) | EndBits(high) << 16;
    const unsigned length1 = LowestBit(ends | 0x80000000u);
    if (length1 > 17) return 0;  // longer than a sign and 16 lanes: the lanes' at once
    unsigned start2 = length1 + 1 + WhiteSpaceBit(p[length1 + 1]);
    // More blanks, as between numbers aligned in columns: the second starts after them,
    // by byte 30 at the latest, so that it has a byte of its own in the round's 32 (a sign
    // alone there would be a number of no bytes after its sign).
    if ((ends >> start2 & 1) != 0) start2 = FirstNonBlank(low, high, start2, 30);
    const unsigned end2 = LowestBit((ends & ~0u << start2) | 0x80000000u);
    const __m128i point = _mm_set1_epi8('.');
    const unsigned points = JoinMasks(_mm_cmpeq_epi8(low, point), _mm_cmpeq_epi8(high, point));
    const __m128i lowerCase = _mm_set1_epi8(0x20), mark = _mm_set1_epi8('e');
    // Shifted on by four, so that bit `end` of it is the byte four before that end.
    const unsigned marksBefore = JoinMasks(_mm_cmpeq_epi8(_mm_or_si128(low, lowerCase), mark),
                                           _mm_cmpeq_epi8(_mm_or_si128(high, lowerCase), mark))
                                 << 4;
    const shape_runs::Placed first{p, length1}, second{p + start2, end2 - start2};
    const unsigned slot1 = SlotOf(length1, (marksBefore >> length1) & 1, points);
    const unsigned slot2 = SlotOf(end2, (marksBefore >> end2) & 1, points & ~0u << start2);
    const ShapeLanes& shape1 = kShapeSlots.of[slot1];
    const ShapeLanes& shape2 = kShapeSlots.of[slot2];
    __m128i broken1 = _mm_setzero_si128();
    unsigned firstFits = 0, secondFits = 0;
    int exponent1 = 0, exponent2 = 0;
    const __m128i quads1 = QuadsOf(first, slot1, broken1, firstFits, exponent1);
    __m128i broken = broken1;
    const __m128i quads2 = QuadsOf(second, slot2, broken, secondFits, exponent2);
    if ((firstFits & secondFits) == 0 || !shape_runs::IsZero(broken)) {
        if (firstFits == 0 || !shape_runs::IsZero(broken1)) return 0;
        secondFits = 0;
    }
    // Each number's weights for its eights: the first's in lanes 0, 1, 4 and 5, the
    // second's in 2, 3, 6 and 7, as the packed fours lie.
    const __m128i weights = Select(_mm_set_epi32(0, -1, 0, -1), Load(shape1.eights), Load(shape2.eights));
    const __m128i both =
        _mm_madd_epi16(_mm_shuffle_epi32(_mm_packs_epi32(quads1, quads2), _MM_SHUFFLE(3, 1, 2, 0)), weights);
    const __m128d factors = _mm_loadh_pd(_mm_load_sd(&shape1.factor), &shape2.factor);
    const __m128d x = _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(both), factors), _mm_cvtepi32_pd(_mm_srli_si128(both, 8)));
    const unsigned minus1 = *first.start == '-' ? 1u : 0u, minus2 = *second.start == '-' ? 1u : 0u;
    const int q1 = exponent1 - shape1.fraction + powers_of_ten::kLargestExact;
    const int q2 = exponent2 - shape2.fraction + powers_of_ten::kLargestExact;
    constexpr unsigned kQs = 2 * powers_of_ten::kLargestExact;
    if (static_cast<unsigned>(q1) > kQs) return 0;
    if (static_cast<unsigned>(q2) > kQs) secondFits = 0;
    const int i2 = secondFits != 0 ? q2 : powers_of_ten::kLargestExact;
    const shape_runs::ScaleTable& scales = shape_runs::kScales;
    const __m128d up = _mm_loadh_pd(_mm_load_sd(&scales.up[q1]), &scales.up[i2]);
    const __m128d down = _mm_loadh_pd(_mm_load_sd(&scales.down[minus1][q1]), &scales.down[minus2][i2]);
    const __m128 values = _mm_cvtpd_ps(_mm_div_pd(_mm_mul_pd(x, up), down));
    total = _mm_add_ss(total, values);
    if (secondFits == 0) {
        pos = second.start;
        return 1;
    }
    total = _mm_add_ss(total, _mm_shuffle_ps(values, values, 1));
    const char* const after = second.start + second.length + 1;
    pos = after + WhiteSpaceBit(*after);
    if (IsWhiteSpace(*pos)) pos = SkipWhiteSpace(pos + 1);
    return 2;
}

}  // namespace mixed_shapes
