// The shortcut for a reader that narrows to float: a double close to the value, when every
// double near it narrows alike.
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "decimal_to_double.h"
#include "float_narrowing.h"
#include "test_numbers.h"

namespace {

using test_numbers::BitsOf;
using test_numbers::NextDecimal;
using test_numbers::RandomDecimal;
using test_numbers::StandardConversion;
using test_numbers::UnitsAway;

// Expected in rows where ScaleForFloat must decline; the 0.0 beside it is never compared.
constexpr bool kHandsOver = false;

// 1 + 2^-24 (0x1.000001p+0) is halfway between the floats 1 and 1 + 2^-23.
const double kFloatMidpoint = 0x1.000001p+0;

TEST(Narrowing, scales_for_float_or_hands_over_near_a_float_midpoint)
{
    // A double keeps 29 more significant bits than a float, so at a midpoint the top one of these
    // is set and the other 28 are clear. The rows put the value on such a point, then 8 and 9
    // units to each side: 8 must still hand over, 9 must be decided. What counts is the scaled
    // value: the midpoint times 1e3 with q = -3 comes back to it.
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
        // No row expects -1.0, so a decision that leaves `value` unwritten fails the comparison.
        double value = -1.0;
        const bool decided = float_narrowing::ScaleForFloat(row.approx, row.q, value);
        ASSERT_EQ(decided, row.decided);
        if (decided) {
            EXPECT_EQ(BitsOf(value), BitsOf(row.expected)) << value;
        }
    }
}

// w's nearest double and those one unit away, as callers may give them: whatever
// ScaleForFloat decides narrows as the standard conversion does.
TEST(Narrowing, scaled_for_float_narrows_as_the_standard_conversion)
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
        // Zero starts at 0 units, so nothing below zero is tried; other values are tried at -1, 0
        // and 1.
        for (int units = w == 0 ? 0 : -1; units <= 1; ++units) {
            double value = 0.0;
            if (!float_narrowing::ScaleForFloat(UnitsAway(decimal_to_double::ToDouble(w), units), q, value)) continue;
            ++decided;
            // Only the floats have to agree: `value` may differ from `expected` in its last bits,
            // having started from a double a unit away.
            ASSERT_EQ(static_cast<float>(value), static_cast<float>(expected)) << text << ", " << units << " unit(s)";
        }
    }
    // Handing over everything would pass the loop above, so the count is checked too: of at most 3
    // * 200000 = 600000 calls, more than five in six must be decided.
    EXPECT_GT(decided, 500000) << "near a midpoint only should it hand over";
}

}  // namespace
