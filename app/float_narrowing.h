// For a reader that narrows the nearest double to float: when a double close to the
// value will do instead. Plain C++, no platform header.
//
// Narrowing to float changes only at points halfway between two floats, doubles whose 29
// bits below a float's 24 are 1000...0 in every binade; near a power of two, where the
// spacing halves, the bits are close to all zeros or all ones, far from there. So when
// those bits of a double differ from that pattern by more than kSlack, every double within
// kSlack units in the last place of it (in its binade) narrows as it does. (Among the
// subnormal floats, below 2^-126, the points lie elsewhere: callers keep above them.)
#pragma once

#include <cstdint>
#include <cstring>

#include "powers_of_ten.h"

namespace float_narrowing {

constexpr std::uint32_t kSlack = 8;

// Whether every double within kSlack units of `value` narrows to the same float as it.
inline bool NarrowsAlike(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    constexpr std::uint32_t kBelowFloat = (std::uint32_t{1} << 29) - 1;
    constexpr std::uint32_t kHalfway = std::uint32_t{1} << 28;
    return ((static_cast<std::uint32_t>(bits) + kSlack - kHalfway) & kBelowFloat) > 2 * kSlack;
}

// w * 10^q from `w`, a double within one unit in its last place of the integer w: a
// double that narrows to the float that the nearest double to w * 10^q narrows to; or
// false, when it cannot tell.
//
// Why it is exact. With |q| <= 22, w is off by at most 2^-52 of itself, 10^q by 2^-53 (a
// negative power, rounded), and the product's rounding adds 2^-53: the result lies within
// 2^-51 of the exact value, four units in its last place, and that value's nearest double
// within five. Past 19 digits, with w of 19 and the value in [w, w + 1) * 10^q, the value
// lies less than 2^-59 of it from w * 10^q, a small part of a unit more: kSlack covers them
// all. The result lies at or above 10^-22, among the normal floats, unless it is zero,
// which is exact.
inline bool ScaleForFloat(double w, int q, double& value)
{
    if (!powers_of_ten::HasExact(q)) return false;
    value = w * powers_of_ten::Of(q);
    return NarrowsAlike(value);
}

}  // namespace float_narrowing
