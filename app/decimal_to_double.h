// The nearest double to a decimal number given as its significant digits and its
// decimal exponent: w * 10^q, w of up to 19 digits. Plain C++, no platform header.
//
// The x87 unit takes part (its step below, and the standard library's own conversion on
// the reader's exact path), so the result would depend on the x87 control word of the
// calling thread: a thread may run at 24, 53 or 64 bits of precision, and at 64 bits
// every x87 operation rounds twice on its way to a double. Callers hold an
// X87DoublePrecision for as long as they convert.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

namespace decimal_to_double {

// Sets the x87 control word to 53 bits of precision, rounding to nearest and every
// exception masked, and gives the thread its own word back when it ends, also when an
// exception passes. At 53 bits an x87 multiplication or division of exact operands is
// rounded once, straight to the nearest double (the exponent range is wider than a
// double's, which matters only outside the normal doubles, where the x87 step is not used).
class X87DoublePrecision {
public:
    X87DoublePrecision()
    {
        __asm__ volatile("fnstcw %0" : "=m"(saved_) : : "memory");
        const std::uint16_t word = kControlWord;
        __asm__ volatile("fldcw %0" : : "m"(word) : "memory");
    }
    ~X87DoublePrecision() { __asm__ volatile("fldcw %0" : : "m"(saved_) : "memory"); }
    X87DoublePrecision(const X87DoublePrecision&) = delete;
    X87DoublePrecision& operator=(const X87DoublePrecision&) = delete;
    X87DoublePrecision(X87DoublePrecision&&) = delete;
    X87DoublePrecision& operator=(X87DoublePrecision&&) = delete;

    static constexpr std::uint16_t kControlWord = 0x027F;

private:
    std::uint16_t saved_ = 0;
};

// 10^0 .. 10^22 are exact doubles.
inline constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kLargestExactPower = 22;
constexpr std::uint64_t kExactMantissaLimit = std::uint64_t{1} << 53;
// The most significant digits a caller may give: any 19 decimal digits fit in 64 bits.
constexpr unsigned kMostDigits = 19;

inline bool HasExactPower(int q) { return q >= -kLargestExactPower && q <= kLargestExactPower; }

// 10^0 .. 10^27 are exact in the x87 format's 64-bit significand: 10^27 = 5^27 * 2^27
// and 5^27 < 2^63.
static_assert(std::numeric_limits<long double>::digits == 64, "the x87 step needs the 80-bit format");
inline constexpr long double kX87PowersOfTen[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
                                                  1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
                                                  1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
constexpr int kLargestX87Power = 27;
constexpr std::uint64_t kX87MantissaLimit = std::uint64_t{1} << 63;

inline bool HasX87Step(std::uint64_t w, int q)
{
    return w < kX87MantissaLimit && q >= -kLargestX87Power && q <= kLargestX87Power;
}

// w * 10^q for HasX87Step(w, q), under X87DoublePrecision. The x87 unit loads w exactly
// (a signed 64-bit integer) and 10^|q| is exact, so the one multiplication or division,
// rounded at 53 bits, gives the nearest double: one rounding, no tie to tell. The
// result lies between 10^-27 and 2^63 * 10^27, among the normal doubles, where the
// x87 unit's wider exponent changes nothing.
inline double ScaleOnX87(std::uint64_t w, int q)
{
    const auto exact = static_cast<long double>(static_cast<std::int64_t>(w));
    // Each branch is one operation on exact operands: w * 1, rounded to 53 bits, followed
    // by a division would round twice.
    if (q >= 0) return static_cast<double>(exact * kX87PowersOfTen[q]);
    return static_cast<double>(exact / kX87PowersOfTen[-q]);
}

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
// Under X87DoublePrecision.
inline bool Convert(std::uint64_t w, int q, double& value)
{
    if (w <= kExactMantissaLimit && HasExactPower(q)) {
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

// For a reader that narrows the nearest double to float, a double close to w * 10^q can
// do instead, when every double near it narrows alike. Narrowing to float changes only
// at points halfway between two floats, doubles whose 29 bits below a float's 24 are
// 1000...0 in every binade; near a power of two, where the spacing halves, the bits are
// close to all zeros or all ones, far from there. So when those bits of `value` differ
// from that pattern by more than kSlack, every double within kSlack units in the last
// place of it (in its binade) narrows as it does. (Among the subnormal floats, below
// 2^-126, the points lie elsewhere: callers keep above them.)
constexpr std::uint32_t kSlack = 8;

inline bool NarrowsAlike(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    constexpr std::uint32_t kBelowFloat = (std::uint32_t{1} << 29) - 1;
    constexpr std::uint32_t kHalfway = std::uint32_t{1} << 28;
    return ((static_cast<std::uint32_t>(bits) + kSlack - kHalfway) & kBelowFloat) > 2 * kSlack;
}

// 10^-22 .. 10^22, the negative powers rounded to nearest.
inline constexpr double kPowersOfTen[] = {
    1e-22, 1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9, 1e-8,
    1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,   1e2,   1e3,   1e4,   1e5,   1e6,  1e7,
    1e8,   1e9,   1e10,  1e11,  1e12,  1e13,  1e14,  1e15,  1e16,  1e17,  1e18,  1e19,  1e20,  1e21, 1e22};

// w * 10^q for the reader, which narrows to float, from `approx`, a double within one
// unit in its last place of w: a double that narrows to the float that the nearest double
// to w * 10^q narrows to; or false, when it cannot tell. With HasExactPower(q), approx is
// off w by at most 2^-52 of itself, 10^q by 2^-53 (a negative power, rounded), and the
// product's rounding adds 2^-53: the result lies within 2^-51 of the exact value, four
// units in its last place, and that value's nearest double within five. Past 19 digits,
// with w of 19 and the value in [w, w + 1) * 10^q, the value lies less than 2^-59 of it
// from w * 10^q, a small part of a unit more: kSlack covers them all. The result lies at
// or above 10^-22, among the normal floats, unless it is zero, which is exact.
inline bool ScaleForFloat(double approx, int q, double& value)
{
    if (!HasExactPower(q)) return false;
    value = approx * kPowersOfTen[q + kLargestExactPower];
    return NarrowsAlike(value);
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

}  // namespace decimal_to_double
