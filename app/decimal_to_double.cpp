// The product method for w * 10^q, written for a 32-bit processor: 64 x 64 -> 128-bit
// products from four 32 x 32 -> 64-bit ones.
//
// Why it is exact, or says it cannot be. With w shifted so that its top bit is set and
// T the table's 5^q rounded down to 128 bits (powers_of_five.h), the true product lies in
// [w*T, w*T + w) in units of the table's last bit. Taken on the top 128 bits of the
// 192-bit product: with the first product (w times T's high half) alone, the rest adds
// less than one to its top 64 bits H; so when H's nine lowest bits are not all ones, the
// bits of H that make the double (its 53 bits and the rounding bit above the nine) are
// already those of the true product. Otherwise the second product (w times T's low half)
// is added, after which the rest adds less than one to the next 64 bits M, and the same
// holds unless M is all ones: then it hands over. Rounding to nearest is then "up when the
// rounding bit is 1", except at an exact tie, where it must go to even: a tie needs every
// bit below the rounding bit to be zero, so when H's bits below it and M are zero it
// cannot tell a tie from a value just above it, and hands over.
#include "decimal_to_double.h"

#include <emmintrin.h>

#include "powers_of_five.h"

namespace decimal_to_double {
namespace {

struct U128 {
    std::uint64_t high;
    std::uint64_t low;
};

U128 Multiply(std::uint64_t a, std::uint64_t b)
{
    const auto a0 = static_cast<std::uint32_t>(a), a1 = static_cast<std::uint32_t>(a >> 32);
    const auto b0 = static_cast<std::uint32_t>(b), b1 = static_cast<std::uint32_t>(b >> 32);
    const std::uint64_t p00 = std::uint64_t{a0} * b0;
    const std::uint64_t p01 = std::uint64_t{a0} * b1;
    const std::uint64_t p10 = std::uint64_t{a1} * b0;
    const std::uint64_t p11 = std::uint64_t{a1} * b1;
    const std::uint64_t middle = (p00 >> 32) + static_cast<std::uint32_t>(p01) + static_cast<std::uint32_t>(p10);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), middle << 32 | static_cast<std::uint32_t>(p00)};
}

int LeadingZeros(std::uint64_t w)  // w != 0
{
    const auto high = static_cast<std::uint32_t>(w >> 32);
    return high != 0 ? __builtin_clz(high) : 32 + __builtin_clz(static_cast<std::uint32_t>(w));
}

constexpr int kMantissaBits = 52;  // stored bits of a double's significand
constexpr int kExponentBias = 1023;
constexpr int kInfiniteExponent = 2047;
constexpr std::uint64_t kLowNineBits = 0x1FF;

}  // namespace

bool ByProduct(std::uint64_t w, int q, double& value)
{
    if (w == 0 || q < powers_of_five::kLeastPower) {
        value = 0.0;  // below half the least subnormal double, whatever the digits
        return true;
    }
    if (q > powers_of_five::kGreatestPower) {
        value = __builtin_inf();
        return true;
    }
    const int shift = LeadingZeros(w);
    w <<= shift;
    const powers_of_five::Power& power = powers_of_five::Of(q);
    U128 product = Multiply(w, power.high);
    if ((product.high & kLowNineBits) == kLowNineBits) {
        const U128 rest = Multiply(w, power.low);
        product.low += rest.high;
        if (product.low < rest.high) ++product.high;
        if (product.low == ~std::uint64_t{0}) return false;  // a carry may still come
    }
    // The product lies in [2^190, 2^192): its top bit is bit 63 or 62 of H.
    const int top = static_cast<int>(product.high >> 63);
    const int dropped = 62 + top - kMantissaBits - 1;  // bits below the 53 and the rounding bit
    std::uint64_t mantissa = product.high >> dropped;  // 54 bits: the double's and the rounding bit
    // Tested together, as one branch that is almost never taken.
    if (((mantissa & 1) != 0) & ((product.high & ((std::uint64_t{1} << dropped) - 1)) == 0) & (product.low == 0))
        return false;  // perhaps an exact tie
    mantissa = (mantissa + 1) >> 1;
    int exponent = powers_of_five::BinaryExponent(q) + q + 63 + top - shift + kExponentBias;
    if (mantissa >> (kMantissaBits + 1) != 0) {  // rounded up to 2^53
        mantissa >>= 1;
        ++exponent;
    }
    if (exponent <= 0) return false;  // subnormal
    if (exponent >= kInfiniteExponent) {
        value = __builtin_inf();
        return true;
    }
    const std::uint64_t bits =
        std::uint64_t(exponent) << kMantissaBits | (mantissa & ((std::uint64_t{1} << kMantissaBits) - 1));
    // Joined in a register: two 32-bit stores read back as one 64-bit load would stall.
    value = _mm_cvtsd_f64(_mm_castsi128_pd(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(bits)),
                                                              _mm_cvtsi32_si128(static_cast<int>(bits >> 32)))));
    return true;
}

bool ConvertOutOfLine(std::uint64_t w, int q, double& value) { return Convert(w, q, value); }

bool ConvertTruncatedOutOfLine(std::uint64_t w, int q, bool truncated, double& value)
{
    return ConvertTruncated(w, q, truncated, value);
}

}  // namespace decimal_to_double
