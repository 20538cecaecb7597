// The nearest double to a decimal number given as its significant digits and its
// decimal exponent: w * 10^q, w of up to 19 digits. Plain C++, no platform header.
#pragma once

#include <cstdint>

namespace decimal_to_double {

// 10^0 .. 10^22 are exact doubles.
inline constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kLargestExactPower = 22;
constexpr std::uint64_t kExactMantissaLimit = std::uint64_t{1} << 53;
// The most significant digits a caller may give: any 19 decimal digits fit in 64 bits.
constexpr unsigned kMostDigits = 19;

inline bool HasExactPower(int q) { return q >= -kLargestExactPower && q <= kLargestExactPower; }

// w * 10^q for an exact double w and HasExactPower(q). One of the two powers is 1, so
// this is one correctly rounded operation, a multiplication or a division, without a
// branch between them; integers spare the divider.
inline double ScaleExactly(double w, int q)
{
    const double up = kExactPowersOfTen[q > 0 ? q : 0];
    const double down = kExactPowersOfTen[q < 0 ? -q : 0];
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
    if (w <= kExactMantissaLimit && HasExactPower(q)) {
        value = ScaleExactly(ToDouble(w), q);
        return true;
    }
    // An integer: ToDouble rounds it once.
    if (q == 0) {
        value = ToDouble(w);
        return true;
    }
    return ByProduct(w, q, value);
}

}  // namespace decimal_to_double
