// The nearest double to a decimal number given as its significant digits and its
// decimal exponent: w * 10^q, w of up to 19 digits. Plain C++, no platform header.
//
// The x87 unit takes part (the step below), so the result would depend on the x87
// control word of the calling thread: callers hold a FloatingPointForReading
// (floating_point_state.h) for as long as they convert.
#pragma once

#include <cstdint>

#include "powers_of_ten.h"

namespace decimal_to_double {

constexpr std::uint64_t kExactMantissaLimit = std::uint64_t{1} << 53;
// The most significant digits a caller may give: any 19 decimal digits fit in 64 bits.
constexpr unsigned kMostDigits = 19;

constexpr std::uint64_t kX87MantissaLimit = std::uint64_t{1} << 63;

inline bool HasX87Step(std::uint64_t w, int q)
{
    return w < kX87MantissaLimit && q >= -powers_of_ten::kLargestX87 && q <= powers_of_ten::kLargestX87;
}

// w * 10^q for HasX87Step(w, q), at 53 bits of x87 precision. The x87 unit loads w exactly
// (a signed 64-bit integer) and 10^|q| is exact, so the one multiplication or division,
// rounded at 53 bits, gives the nearest double: one rounding, no tie to tell. The result
// lies between 10^-27 and 2^63 * 10^27, among the normal doubles, where the x87 unit's
// wider exponent changes nothing.
inline double ScaleOnX87(std::uint64_t w, int q)
{
    const auto exact = static_cast<long double>(static_cast<std::int64_t>(w));
    // Each branch is one operation on exact operands: w * 1, rounded to 53 bits, followed
    // by a division would round twice.
    if (q >= 0) return static_cast<double>(exact * powers_of_ten::kX87.of[q]);
    return static_cast<double>(exact / powers_of_ten::kX87.of[-q]);
}

// w * 10^q for an exact double w and |q| up to 22. One of the two powers is 1, so this is
// one correctly rounded operation, a multiplication or a division, without a branch
// between them; integers spare the divider.
inline double ScaleExactly(double w, int q)
{
    const double up = powers_of_ten::Of(q > 0 ? q : 0);
    const double down = powers_of_ten::Of(q < 0 ? -q : 0);
    return q == 0 ? w : w * up / down;
}

// w exactly when w <= 2^53, and rounded once, to nearest, above: both halves are exact
// doubles and only their sum rounds. (On i686 the compiler would go through the x87
// unit, or a library call, for a 64-bit integer.)
inline double ToDouble(std::uint64_t w)
{
    const auto high = static_cast<std::uint32_t>(w >> 32);
    const auto low = static_cast<std::uint32_t>(w);
    // Each 32-bit half through the signed conversion, the processor's one instruction.
    const double highPart = static_cast<double>(static_cast<std::int32_t>(high ^ 0x80000000u)) + 2147483648.0;
    const double lowPart = static_cast<double>(static_cast<std::int32_t>(low ^ 0x80000000u)) + 2147483648.0;
    return highPart * 4294967296.0 + lowPart;
}

// The product method: w * 10^q from a 128-bit product with a truncated power of five.
// False when the product cannot tell which double is nearest, or the result would be
// subnormal; then only an exact reading of the digits can.
bool ByProduct(std::uint64_t w, int q, double& value);

// The nearest double to w * 10^q, true; or false when it takes an exact reading of the
// number's text to tell (a rare case, such as a point halfway between two doubles).
inline bool Convert(std::uint64_t w, int q, double& value)
{
    if (w <= kExactMantissaLimit && powers_of_ten::HasExact(q)) {
        value = ScaleExactly(ToDouble(w), q);
        return true;
    }
    // An integer: ToDouble rounds it once, without the x87 unit's trip through memory.
    if (q == 0) {
        value = ToDouble(w);
        return true;
    }
    if (HasX87Step(w, q)) {
        value = ScaleOnX87(w, q);
        return true;
    }
    return ByProduct(w, q, value);
}

// For a number of more significant digits than w holds: w its first ones, the rest
// dropped (`truncated`), so that its value lies in [w, w + 1) * 10^q. When both ends
// give the same double, so does every value between them, since rounding keeps order;
// else, false. Without `truncated`, Convert.
inline bool ConvertTruncated(std::uint64_t w, int q, bool truncated, double& value)
{
    if (!Convert(w, q, value)) return false;
    double above = value;
    return !truncated || (Convert(w + 1, q, above) && above == value);
}

// Convert and ConvertTruncated compiled once, for the scanner's copies built for newer
// processors: they call these instead of making copies of their own, which the linker
// could then pick for every caller, the oldest processor's too.
bool ConvertOutOfLine(std::uint64_t w, int q, double& value);
bool ConvertTruncatedOutOfLine(std::uint64_t w, int q, bool truncated, double& value);

}  // namespace decimal_to_double
