// The converter of significant digits and a decimal exponent to the nearest double, on
// its own: a wrong double that still narrows to the right float shows only here.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "decimal_to_double.h"
#include "x87_control.h"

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
        {"subnormal double", 1, -320, kHandsOver, 0.0},
    };
    for (const x87::Precision& precision : x87::kPrecisions) {
        const x87::ScopedPrecision scoped(precision);
        const decimal_to_double::X87DoublePrecision converting;
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.name) + ", " + precision.name);
            double value = -1.0;
            const bool decided = decimal_to_double::Convert(row.w, row.q, value);
            ASSERT_EQ(decided, row.decided);
            if (decided) {
                EXPECT_EQ(Bits(value), Bits(row.expected)) << value;
            }
        }
    }
}

double UnitsAway(double d, int units)
{
    const std::uint64_t bits = Bits(d) + static_cast<std::uint64_t>(static_cast<std::int64_t>(units));
    double moved = 0.0;
    std::memcpy(&moved, &bits, sizeof moved);
    return moved;
}

// A random w of 1 to 19 digits and q from `least` on, `count` of them, and their text.
struct RandomDecimal {
    std::uint64_t w;
    int q;
    std::string text;
};

RandomDecimal NextDecimal(std::mt19937_64& random, int least, int count)
{
    std::uint64_t limit = 10;
    for (auto digits = random() % 19; digits > 0; --digits) limit *= 10;
    const std::uint64_t w = random() % limit;
    const int q = static_cast<int>(random() % static_cast<unsigned>(count)) + least;
    return {w, q, std::to_string(w) + "e" + std::to_string(q)};
}

// The standard conversion of `text`, false where it fails. It is exact at 53 bits of x87
// precision, not at 64.
bool StandardConversion(const std::string& text, double& value)
{
    const decimal_to_double::X87DoublePrecision converting;
    return std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc();
}

// 1 + 2^-24 (0x1.000001p+0) is halfway between the floats 1 and 1 + 2^-23.
const double kFloatMidpoint = 0x1.000001p+0;

TEST(Converter, scales_for_float_or_hands_over_near_a_float_midpoint)
{
    const struct {
        const char* name;
        double approx;
        int q;
        bool decided;
        double expected;
    } rows[] = {
        {"far from a midpoint", 1.5, 0, true, 1.5},
        {"zero", 0.0, -22, true, 0.0},
        {"times the largest exact power", 3.0, 22, true, 3e22},
        {"times a rounded negative power", 3.0, -1, true, 0.30000000000000004},
        {"times the least negative power", 7.0, -22, true, 7e-22},
        {"past the exact powers", 1.0, 23, kHandsOver, 0.0},
        {"past the negative powers", 1.0, -23, kHandsOver, 0.0},
        {"at a float midpoint", kFloatMidpoint, 0, kHandsOver, 0.0},
        {"at a float midpoint, scaled to it", kFloatMidpoint * 1e3, -3, kHandsOver, 0.0},
        {"at a float midpoint with the float's last bit set", 0x1.000003p+0, 0, kHandsOver, 0.0},
        {"at a float midpoint in another binade", 0x1.91c8d7p+61, 0, kHandsOver, 0.0},
        {"slack units above a midpoint", UnitsAway(kFloatMidpoint, 8), 0, kHandsOver, 0.0},
        {"slack units below a midpoint", UnitsAway(kFloatMidpoint, -8), 0, kHandsOver, 0.0},
        {"just past the slack above a midpoint", UnitsAway(kFloatMidpoint, 9), 0, true, UnitsAway(kFloatMidpoint, 9)},
        {"just past the slack below a midpoint", UnitsAway(kFloatMidpoint, -9), 0, true, UnitsAway(kFloatMidpoint, -9)},
        {"just below a power of two", 0x1.fffffffffffffp+0, 0, true, 0x1.fffffffffffffp+0},
        {"a float", 0x1.000002p+0, 0, true, 0x1.000002p+0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        double value = -1.0;
        const bool decided = decimal_to_double::ScaleForFloat(row.approx, row.q, value);
        ASSERT_EQ(decided, row.decided);
        if (decided) {
            EXPECT_EQ(Bits(value), Bits(row.expected)) << value;
        }
    }
}

// w's nearest double and those one unit away, as callers may give them: whatever
// ScaleForFloat decides narrows as the standard conversion does.
TEST(Converter, scaled_for_float_narrows_as_the_standard_conversion)
{
    std::mt19937_64 random(20261224);
    int decided = 0;
    for (int i = 0; i < 200000; ++i) {
        const RandomDecimal d = NextDecimal(random, -22, 45);
        const std::uint64_t w = d.w;
        const int q = d.q;
        const std::string& text = d.text;
        double expected = 0.0;
        if (!StandardConversion(text, expected)) continue;
        for (int units = w == 0 ? 0 : -1; units <= 1; ++units) {
            double value = 0.0;
            if (!decimal_to_double::ScaleForFloat(UnitsAway(decimal_to_double::ToDouble(w), units), q, value)) continue;
            ++decided;
            ASSERT_EQ(static_cast<float>(value), static_cast<float>(expected)) << text << ", " << units << " unit(s)";
        }
    }
    EXPECT_GT(decided, 500000) << "near a midpoint only should it hand over";
}

TEST(Converter, agrees_with_the_standard_conversion)
{
    std::mt19937_64 random(20261223);
    for (int i = 0; i < 200000; ++i) {
        const RandomDecimal d = NextDecimal(random, -320, 640);
        double expected = 0.0;
        if (!StandardConversion(d.text, expected)) continue;
        double value = 0.0;
        bool decided = false;
        {
            const decimal_to_double::X87DoublePrecision converting;
            decided = decimal_to_double::Convert(d.w, d.q, value);
        }
        if (!decided) continue;  // left to the exact path
        ASSERT_EQ(Bits(value), Bits(expected)) << d.text;
    }
}

}  // namespace
