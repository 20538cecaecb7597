// The converter of significant digits and a decimal exponent to the nearest double, on
// its own: a wrong double that still narrows to the right float shows only here.
#include <cstdint>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "caller_floating_point.h"
#include "decimal_to_double.h"
#include "floating_point_state.h"
#include "powers_of_ten.h"
#include "test_numbers.h"

namespace {

using test_numbers::BitsOf;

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
        {"19 digits, 10^-28", 7826896425636447287u, -28, true, 0x1.ae49c642c1e3bp-31},
        {"19 digits above 2^63, 10^1", 12445399911923716710u, 1, true, 0x1.afc95b340eba3p+66},
        {"largest double", 17976931348623157, 292, true, 0x1.fffffffffffffp+1023},
        {"near the least normal double", 1, -307, true, 0x1.1fa182c40c60dp-1020},
        {"largest power in the table", 1, 308, true, 1e308},
        {"past the largest double", 1, 309, true, __builtin_inf()},
        {"past the table's least power", 18446744073709551615u, -343, true, 0.0},
        {"zero", 0, 300, true, 0.0},
        // Rounded up to the next power of two, the exponent goes up by one.
        {"rounding up across a power of two", 78886090522101180, -47, true, 0x1p-100},
        {"rounding up across a power of two, x87 step", 90071992547409919, -1, true, 0x1p+53},
        // Halfway between two doubles: ties go to the even one. Where 5^q has more than 54
        // bits (q above 23) or w is divided by more than 5^3, no such point is w * 10^q.
        {"midpoint, 10^-3", 2014962594054989875u, -3, true, 0x1.ca264269e0d38p+50},
        {"midpoint, 10^-2", 1070289989606613500u, -2, true, 0x1.3031d892f902cp+53},
        {"midpoint, 10^-1", 100520151851460430u, -1, true, 0x1.1db209531985ep+53},
        {"midpoint, 10^1", 3766561194561206u, 1, true, 0x1.0ba1595888264p+55},
        {"midpoint, 10^2", 477967802265295u, 2, true, 0x1.539dd6359e91cp+55},
        {"midpoint, 10^5", 19585851154116u, 5, true, 0x1.b2e4ac91279d2p+60},
        {"midpoint, 10^10", 2322228206u, 10, true, 0x1.42461e7f243a0p+64},
        {"midpoint, 10^15", 1293868u, 15, true, 0x1.18901a2b2c948p+70},
        {"midpoint, 10^20", 1192u, 20, true, 0x1.93dd84e835542p+76},
        {"midpoint, 10^22", 10u, 22, true, 0x1.52d02c7e14af6p+76},
        {"midpoint, 10^23: 5^23 has 54 bits, the last one set", 1, 23, true, 0x1.52d02c7e14af6p+76},
        {"midpoint, 10^23, times eight", 8u, 23, true, 0x1.52d02c7e14af6p+79},
        {"midpoint, times ten", 115292294771585856u, 1, true, 0x1.000015p+60},
        // Closer to a midpoint than the x87 format's last bit: rounded to 64 bits first, it
        // would land on the midpoint, and the tie could go the wrong way.
        {"near a midpoint, 10^-27", 7921070137671305867u, -27, true, 0x1.102a78429c34fp-27},
        {"near a midpoint, 10^-26", 8753926636430550166u, -26, true, 0x1.77fa70f60ea27p-24},
        {"near a midpoint, 10^-25", 4962657024511914315u, -25, true, 0x1.0a6e3d21459a5p-21},
        {"near a midpoint, 10^-24", 6789149571749404639u, -24, true, 0x1.c79cb3965f905p-18},
        {"near a midpoint, 10^-23", 8645577744646887466u, -23, true, 0x1.6a9f2f25cfc67p-14},
        {"near a midpoint, 10^-22", 8020427142657658259u, -22, true, 0x1.a48059d277431p-11},
        {"near a midpoint, 10^-21", 7405017759457464214u, -21, true, 0x1.e54b951a6948bp-8},
        {"near a midpoint, 10^-20", 8459050889221390174u, -20, true, 0x1.5a7b93d3e7a73p-4},
        {"near a midpoint, 10^-10", 8463213944157900214u, -10, true, 0x1.938eb7935389bp+29},
        {"near a midpoint, 10^1", 8376124687709184819u, 1, true, 0x1.229aee8fe936dp+66},
        {"near a midpoint, 10^10", 8906538069935943941u, 10, true, 0x1.1fc927fa5fec7p+96},
        {"near a midpoint, 10^20", 7827009092662341662u, 20, true, 0x1.266b5b1e6897bp+129},
        {"near a midpoint, 10^21", 8079493842381486821u, 21, true, 0x1.7be55e9a3a88dp+132},
        {"near a midpoint, 10^22", 5700694564094635405u, 22, true, 0x1.4f0e84bac6767p+135},
        {"near a midpoint, 10^23", 7504481951992854343u, 23, true, 0x1.13abcf22b4c41p+139},
        {"near a midpoint, 10^24", 5460568018222353458u, 24, true, 0x1.f579564fb9e57p+141},
        {"near a midpoint, 10^25", 6410228787472907609u, 25, true, 0x1.6fedd8ba15655p+145},
        {"near a midpoint, 10^26", 6710443274732511309u, 26, true, 0x1.e17360a4d315fp+148},
        {"near a midpoint, 10^27", 6517487079565752994u, 27, true, 0x1.2441151be5429p+152},
        // The x87 step loads w as a signed 64-bit integer.
        {"w just below 2^63", 9223372036854775807u, -5, true, 0x1.4f8b588e368f1p+46},
        {"w at 2^63", 9223372036854775808u, -5, true, 0x1.4f8b588e368f1p+46},
        {"w just above 2^63", 9223372036854775809u, 27, true, 0x1.9d971e4fe8402p+152},
        // Halfway between two doubles with w above 2^63: round to even needs the exact text.
        {"midpoint above 2^63, times ten", 14757413730762989568u, 1, kHandsOver, 0.0},
        {"past the x87 powers", 1, 28, true, 0x1.027e72f1f1281p+93},
        {"one past 2^53 is not exact", 9007199254740993, 1, true, 0x1.4000000000001p+56},
        // Just off a tie, with the rounding bit, or only the low word, to tell them apart.
        {"just below a tie, the rounding bit set", 9226294098956746752u, 2, true, 0x1.902070ffffffbp+69},
        {"far from a tie, the low word not zero", 37, 46, true, 0x1.033d7eca0adefp+158},
        {"subnormal at the table's least power", 18446744073709551615u, -342, kHandsOver, 0.0},
        // The first product's last nine bits and the next 64 all ones: a carry from the bits
        // left out may still come (found by tests/tools/find_product_handover_rows.py).
        {"all ones below the product, 10^-1", 9223372036854776320u, -1, kHandsOver, 0.0},
        {"all ones below the product, 10^-2", 9223372036854776000u, -2, kHandsOver, 0.0},
        {"all ones below the product, 10^-3", 9223372036854776000u, -3, kHandsOver, 0.0},
        {"all ones below the product, 10^-4", 9223372036854776250u, -4, kHandsOver, 0.0},
        {"all ones below the product, 10^-5", 9223372036854778125u, -5, kHandsOver, 0.0},
        {"all ones below the product, 10^-6", 9223372036854781250u, -6, kHandsOver, 0.0},
        {"all ones below the product, 10^-7", 9223372036854843750u, -7, kHandsOver, 0.0},
        {"all ones below the product, 10^-8", 9223372036855078125u, -8, kHandsOver, 0.0},
        {"all ones below the product, 10^-9", 9223372036855468750u, -9, kHandsOver, 0.0},
        {"all ones below the product, 10^-10", 9223372036855468750u, -10, kHandsOver, 0.0},
        {"all ones below the product, 10^-11", 9223372036865234375u, -11, kHandsOver, 0.0},
        {"all ones below the product, 10^-12", 9223372036865234375u, -12, kHandsOver, 0.0},
        {"all ones below the product, 10^-13", 9223372037353515625u, -13, kHandsOver, 0.0},
        {"all ones below the product, 10^-14", 9223372039794921875u, -14, kHandsOver, 0.0},
        {"all ones below the product, 10^-15", 9223372039794921875u, -15, kHandsOver, 0.0},
        {"all ones below the product, 10^-16", 9223372039794921875u, -16, kHandsOver, 0.0},
        {"all ones below the product, 10^-17", 9223372650146484375u, -17, kHandsOver, 0.0},
        {"all ones below the product, 10^-18", 9223373413085937500u, -18, kHandsOver, 0.0},
        {"all ones below the product, 10^-19", 9223384857177734375u, -19, kHandsOver, 0.0},
        {"all ones below the product, 10^-20", 9223461151123046875u, -20, kHandsOver, 0.0},
        {"all ones below the product, 10^-21", 9223461151123046875u, -21, kHandsOver, 0.0},
        {"all ones below the product, 10^-22", 9224414825439453125u, -22, kHandsOver, 0.0},
        {"all ones below the product, 10^-23", 9226799011230468750u, -23, kHandsOver, 0.0},
        {"all ones below the product, 10^-24", 9238719940185546875u, -24, kHandsOver, 0.0},
        {"all ones below the product, 10^-25", 9238719940185546875u, -25, kHandsOver, 0.0},

        {"subnormal double", 1, -320, kHandsOver, 0.0},
    };
    for (const caller_floating_point::State& state : caller_floating_point::kStates) {
        const caller_floating_point::Scoped caller(state);
        const FloatingPointForReading converting;
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.name) + ", " + state.name);
            double value = -1.0;
            const bool decided = decimal_to_double::Convert(row.w, row.q, value);
            ASSERT_EQ(decided, row.decided);
            if (decided) {
                EXPECT_EQ(BitsOf(value), BitsOf(row.expected)) << value;
            }
        }
    }
}

// The powers of ten are exact from 10^0 up, each ten times the one before, and below it
// the nearest doubles, which one division of exact doubles gives.
TEST(Converter, powers_of_ten_are_exact_or_nearest)
{
    for (int k = 1; k <= powers_of_ten::kLargestExact; ++k) {
        SCOPED_TRACE("10^" + std::to_string(k));
        EXPECT_EQ(BitsOf(powers_of_ten::Of(k)), BitsOf(powers_of_ten::Of(k - 1) * 10.0));
        EXPECT_EQ(BitsOf(powers_of_ten::Of(-k)), BitsOf(1.0 / powers_of_ten::Of(k)));
        EXPECT_EQ(BitsOf(powers_of_ten::kSigned.of[1][k]), BitsOf(-powers_of_ten::Of(k)));
    }
}

TEST(Converter, agrees_with_the_standard_conversion)
{
    std::mt19937_64 random(20261223);
    for (int i = 0; i < 200000; ++i) {
        const test_numbers::RandomDecimal d = test_numbers::NextDecimal(random, -320, 640);
        double expected = 0.0;
        if (!test_numbers::StandardConversion(d.text, expected)) continue;
        double value = 0.0;
        bool decided = false;
        {
            const FloatingPointForReading converting;
            decided = decimal_to_double::Convert(d.w, d.q, value);
        }
        if (!decided) continue;  // left to the exact path
        ASSERT_EQ(BitsOf(value), BitsOf(expected)) << d.text;
    }
}

}  // namespace
