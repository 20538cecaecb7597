// The reader's fast path: numbers of the shapes that programs write, found and converted
// sixteen or thirty-two bytes at a time with SSE2, one after another, and added to the
// total as they are found. Whatever it declines, the exact path (exact_number.h) reads.
//
// The lanes, tried in this order (number_lanes.h states what each takes and why it is
// exact):
// - TakeOneDigitBatch: eight one-digit numbers, each followed by one blank;
// - TakeInteger: integers of up to 15 bytes;
// - TakeShortDecimal: decimals of up to 8 + 7 digits;
// - TakeScaledShort: any other number of up to 15 bytes;
// - TakeLong: numbers of 16 to 31 bytes.
//
// Before them, where the numbers allow: a run of one shape (shape_runs.h), two numbers a
// round for as long as they keep the shape of the first; else rounds of mixed shapes
// (mixed_shapes.h), two numbers a round, each of a shape of its own, the lanes taking
// those of none.
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>

#include "mixed_shapes.h"
#include "number_lanes.h"
#include "shape_runs.h"

namespace number_scan {

using number_lanes::kBehind;
using number_lanes::kReach;

// Which lane took a number, or none.
enum class Lane : unsigned char { Declined, OneDigitBatch, Integer, ShortDecimal, ScaledShort, Long };

// Adds the number at `pos`, which must start one, to the total, by the first lane that
// takes it, and moves `pos` on to where the next number starts; or declines it, and
// leaves `pos`. Eight one-digit numbers go as one entry, if they lie before `stop`.
[[gnu::always_inline]] inline Lane TakeNumber(const char*& pos, const char* stop, __m128& total)
{
    using namespace number_lanes;  // NOLINT(google-build-using-namespace): the lanes, by name
    const FirstBytes first = LookAt(pos);
    if (TakeOneDigitBatch(first, stop, pos, total)) return Lane::OneDigitBatch;
    const unsigned leadingSign = LeadingSign(first.p);
    if (first.ends != 0) {
        const ShortNumber n = Measure(first, leadingSign);
        if (TakeInteger(first, n, pos, total)) return Lane::Integer;
        if (TakeShortDecimal(first, n, pos, total)) return Lane::ShortDecimal;
        return TakeScaledShort(first, n, pos, total) ? Lane::ScaledShort : Lane::Declined;
    }
    return TakeLong(first, leadingSign, pos, total) ? Lane::Long : Lane::Declined;
}

// How often the numbers are looked at for a shape that runs: every kFirstShapeCheck
// bytes while runs come, twice as seldom after each look that found none worth it, up to
// every kLastShapeCheck bytes, so that a file of mixed shapes pays little for the looks.
// The lanes' loop stops for a look as it stops at the end of what it may read, at no
// cost of its own.
constexpr std::ptrdiff_t kFirstShapeCheck = 256;
constexpr std::ptrdiff_t kLastShapeCheck = 1 << 16;
constexpr unsigned kWorthARun = 16;

// The numbers from p on by the lanes, for as long as they start before `until`; returns
// where they stopped, before `until` only at a number that no lane takes. The total in
// and out through memory, once, so that the loop keeps it in a register.
[[gnu::always_inline]] inline const char* AddByLanes(const char* p, const char* until, float& total)
{
    __m128 sum = _mm_set_ss(total);
    while (p < until && TakeNumber(p, until, sum) != Lane::Declined) {
    }
    total = _mm_cvtss_f32(sum);
    return p;
}

// Where the rounds of mixed shapes stopped, and what they and the lanes took there.
struct MixedEnd {
    const char* pos;
    __m128 total;
    unsigned byRounds;  // numbers taken by the rounds
    unsigned byLanes;   // numbers, or batches of eight one-digit ones, the lanes took among them
    bool declined;      // at `pos`, a number that no lane takes
};

// How far the rounds go on in a file whose numbers they seldom take: a number that they
// give the lanes counts 1, each they take -1 (down to 0), and they hand back to the lanes'
// own loop once the count passes kMostMisses. It starts near there, so that a file where
// they take nothing (long numbers, one-digit ones) pays for a few rounds only.
constexpr unsigned kMostMisses = 16;
constexpr unsigned kFirstMisses = 12;

// The numbers from p on, two a round where they have shapes, each by the lanes where it
// has none, for as long as they start before `until` and the rounds take enough of them.
// Out of line, with all it changes returned, as RunFrom is; static, so that each copy of
// the fast path (scan_levels.h) has its own.
[[gnu::noinline]] static inline MixedEnd AddByMixedShapes(const char* p, const char* until, __m128 total)
{
    unsigned byRounds = 0, byLanes = 0, misses = kFirstMisses;
    while (p < until) {
        const unsigned taken = mixed_shapes::TakeRound(p, total);
        byRounds += taken;
        if (taken != 0) {
            // After one, the next round starts with the second, which may have no shape or
            // may only have ended past this round's bytes.
            misses = misses > taken ? misses - taken : 0;
            continue;
        }
        // The number at p has no shape, or one that a round cannot read exactly: the lanes'.
        p = SkipWhiteSpace(p);
        if (++misses > kMostMisses || p >= until) break;
        if (TakeNumber(p, until, total) == Lane::Declined) return {p, total, byRounds, byLanes, true};
        ++byLanes;
    }
    return {p, total, byRounds, byLanes, false};
}

// After a look for a run: where the run or the rounds stopped, the total, how far the
// lanes' own loop goes on before the next look, and whether they stopped at a number that
// no lane takes.
struct LookEnd {
    const char* pos;
    __m128 total;
    const char* until;
    bool declined;
};

// A look for a run at p, the run if there is one worth it, else the rounds of mixed shapes
// up to the next look, which comes twice as far off after each look that found no run.
// Out of line, with all it changes returned: with the run and the rounds called from the
// loop below, the lanes' loop there lost registers to them, three instructions a long
// number.
[[gnu::noinline]] static inline LookEnd RunOrRounds(const char* p, const char* stop, __m128 total,
                                                    std::ptrdiff_t& shapeCheckEvery)
{
    const shape_runs::RunEnd run = shape_runs::RunFrom(p, stop, total);
    shapeCheckEvery = run.taken >= kWorthARun ? kFirstShapeCheck : std::min(2 * shapeCheckEvery, kLastShapeCheck);
    const char* const until = stop - run.pos > shapeCheckEvery ? run.pos + shapeCheckEvery : stop;
    // Eight one-digit numbers go faster as the lanes' batch than two a round. A run hands
    // back past the blanks after it, which may end at the block's end: nothing to look at.
    if (run.taken >= kWorthARun || run.pos >= until || number_lanes::IsOneDigitBatch(number_lanes::LookAt(run.pos)))
        return {run.pos, run.total, until, false};
    const MixedEnd mixed = AddByMixedShapes(run.pos, until, run.total);
    return {mixed.pos, mixed.total, until, mixed.declined};
}

// Adds the numbers from p on to the total, one after another, for as long as a run, a
// round or a lane takes them and they start at least kReach bytes before `limit`; p
// must start a number and lie at least kBehind bytes after `begin`. Returns where it
// stopped. Static, so that each copy of the fast path (scan_levels.h) has its own.
static inline const char* AddTakenNumbers(const char* p, const char* begin, const char* limit, float& total)
{
    if (p - begin < kBehind || limit - p <= kReach) return p;
    const char* const stop = limit - kReach;
    std::ptrdiff_t shapeCheckEvery = kFirstShapeCheck;
    while (p < stop) {
        const LookEnd look = RunOrRounds(p, stop, _mm_set_ss(total), shapeCheckEvery);
        total = _mm_cvtss_f32(look.total);
        if (look.declined) return look.pos;
        p = AddByLanes(look.pos, look.until, total);
        if (p < look.until) break;  // declined
    }
    return p;
}

}  // namespace number_scan
