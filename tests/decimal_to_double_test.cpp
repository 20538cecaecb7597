// The converter of significant digits and a decimal exponent to the nearest double, on
// its own: a wrong double that still narrows to the right float shows only here.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "decimal_to_double.h"

namespace {

std::uint64_t Bits(double d)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

constexpr bool kHandsOver = false;

TEST(Converter, gives_the_nearest_double_or_hands_over)
{
    const struct {
        const char* name;
        std::uint64_t w;
        int q;
        bool decided;
        double expected;
    } rows[] = {
        {"one", 1, 0, true, 1.0},
        {"largest exact power of ten", 1, 22, true, 1e22},
        {"smallest exact power of ten", 1, -22, true, 0x1.e392010175ee6p-74},
        {"2^53 times 10^22", 9007199254740992, 22, true, 0x1.0f0cf064dd592p+126},
        {"division by an exact power", 123, -5, true, 0x1.426fe718a86d7p-10},
        {"integer above 2^53, rounded once", 9007199254740993, 0, true, 0x1p+53},
        {"largest 64-bit integer", 18446744073709551615u, 0, true, 0x1p+64},
        // The first product's last nine bits are all ones, so the second one is taken.
        {"19 digits, 10^-23", 7826896425636447287u, -23, true, 0x1.4848a912ce8d0p-14},
        {"19 digits, 10^1", 2445399911923716710u, 1, true, 0x1.535e0ea2d7d8bp+64},
        {"largest double", 17976931348623157, 292, true, 0x1.fffffffffffffp+1023},
        {"near the least normal double", 1, -307, true, 0x1.1fa182c40c60dp-1020},
        {"largest power in the table", 1, 308, true, 1e308},
        {"past the largest double", 1, 309, true, __builtin_inf()},
        {"past the table's least power", 18446744073709551615u, -343, true, 0.0},
        {"zero", 0, 300, true, 0.0},
        // Halfway between two doubles: round to even needs the exact text.
        {"halfway, times ten", 115292294771585856u, 1, kHandsOver, 0.0},
        {"10^23: 5^23 has 54 bits, the last one set", 1, 23, kHandsOver, 0.0},
        {"subnormal double", 1, -320, kHandsOver, 0.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        double value = -1.0;
        const bool decided = decimal_to_double::Convert(row.w, row.q, value);
        ASSERT_EQ(decided, row.decided);
        if (decided) {
            EXPECT_EQ(Bits(value), Bits(row.expected)) << value;
        }
    }
}

TEST(Converter, agrees_with_the_standard_conversion)
{
    std::mt19937_64 random(20261223);
    for (int i = 0; i < 200000; ++i) {
        std::uint64_t limit = 10;
        for (auto digits = random() % 19; digits > 0; --digits) limit *= 10;
        const std::uint64_t w = random() % limit;
        const int q = static_cast<int>(random() % 640) - 320;
        const std::string text = std::to_string(w) + "e" + std::to_string(q);
        double expected = 0.0;
        if (std::from_chars(text.data(), text.data() + text.size(), expected).ec != std::errc()) continue;
        double value = 0.0;
        if (!decimal_to_double::Convert(w, q, value)) continue;  // left to the exact path
        ASSERT_EQ(Bits(value), Bits(expected)) << text;
    }
}

}  // namespace
