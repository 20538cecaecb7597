// Numbers next to points halfway between two floats, where narrowing the nearest double
// to float can go either way: floats from every binade, the midpoint to the next one, and
// the doubles a few units either side, each written at 17 and at 20 to 25 significant
// digits. Each is read by the fast path's lane on its own, amid other numbers, by the
// exact path within a block and across blocks, against a reference that needs no
// conversion: the double itself, narrowed. (At 17 digits or more, the text's nearest
// double is the double it was written from.)
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <emmintrin.h>

#include <gtest/gtest.h>

#include "decimal_to_double.h"
#include "float_narrowing.h"
#include "floating_point_state.h"
#include "number_reader.h"
#include "number_scan.h"
#include "padded_text.h"
#include "test_main.h"
#include "test_numbers.h"

namespace {

using test_numbers::BitsOf;

// The exact decimal digits of a double: a natural number in base 10^9, least
// significant part first.
class Natural {
public:
    explicit Natural(std::uint64_t n)
    {
        for (; n != 0; n /= kBase) parts_.push_back(static_cast<std::uint32_t>(n % kBase));
    }
    void MultiplyBy(std::uint32_t factor)
    {
        std::uint64_t carry = 0;
        for (std::uint32_t& part : parts_) {
            const std::uint64_t v = std::uint64_t{part} * factor + carry;
            part = static_cast<std::uint32_t>(v % kBase);
            carry = v / kBase;
        }
        for (; carry != 0; carry /= kBase) parts_.push_back(static_cast<std::uint32_t>(carry % kBase));
    }
    std::string Digits() const
    {
        if (parts_.empty()) return "0";
        std::string digits = std::to_string(parts_.back());
        for (auto part = parts_.rbegin() + 1; part != parts_.rend(); ++part) {
            const std::string group = std::to_string(*part);
            digits += std::string(9 - group.size(), '0') + group;
        }
        return digits;
    }

private:
    static constexpr std::uint32_t kBase = 1000000000;
    std::vector<std::uint32_t> parts_;
};

// A positive finite double as "d.ddd...e+XX" with `count` significant digits, rounded to
// nearest (halfway cases up).
std::string Scientific(double value, int count)
{
    std::uint64_t bits = BitsOf(value);
    const int biased = static_cast<int>(bits >> 52);
    std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
    int e2 = biased == 0 ? -1074 : biased - 1075;
    if (biased != 0) m |= std::uint64_t{1} << 52;
    // value = m * 2^e2 = m * 5^-e2 * 10^e2 for e2 < 0.
    Natural n(m);
    for (int k = e2; k > 0; k -= 29) n.MultiplyBy(std::uint32_t{1} << (k < 29 ? k : 29));
    for (int k = -e2; k > 0; k -= 13) {
        std::uint32_t power = 1;
        for (int j = 0; j < (k < 13 ? k : 13); ++j) power *= 5;
        n.MultiplyBy(power);
    }
    std::string digits = n.Digits();
    int exponent = static_cast<int>(digits.size()) - 1 + (e2 < 0 ? e2 : 0);
    if (static_cast<int>(digits.size()) > count) {
        const bool up = digits[static_cast<std::size_t>(count)] >= '5';
        digits.resize(static_cast<std::size_t>(count));
        for (int i = count - 1; up && i >= 0; --i) {
            if (digits[static_cast<std::size_t>(i)] != '9') {
                ++digits[static_cast<std::size_t>(i)];
                break;
            }
            digits[static_cast<std::size_t>(i)] = '0';
            if (i == 0) {
                digits.insert(digits.begin(), '1');
                digits.pop_back();
                ++exponent;
            }
        }
    }
    digits.resize(static_cast<std::size_t>(count), '0');
    const std::string e = std::to_string(exponent < 0 ? -exponent : exponent);
    return digits.substr(0, 1) + "." + digits.substr(1) + (exponent < 0 ? "e-" : "e+") + (e.size() < 2 ? "0" : "") + e;
}

double Power2(int e)
{
    double p = 1.0;
    for (; e > 0; --e) p *= 2.0;
    for (; e < 0; ++e) p /= 2.0;
    return p;
}

// The midpoints: above floats with significands from the bottom, the middle and the top
// of every binade, the one below each power of two (where the spacing of doubles halves),
// and among the subnormal floats.
std::vector<double> Midpoints()
{
    std::vector<double> midpoints;
    std::mt19937 random(20261225);
    for (int e = -126; e <= 127; ++e) {
        const double unit = Power2(e - 23);  // of a float in the binade [2^e, 2^(e+1))
        const std::uint32_t middle = random() & 0x7FFFFF;
        for (const std::uint32_t m : {0u, middle, 0x7FFFFFu}) midpoints.push_back(Power2(e) + (m + 0.5) * unit);
        if (e > -126) midpoints.push_back(Power2(e) - unit / 4);
    }
    for (const std::uint32_t m : {0u, 1u, 0x400000u, 0x7FFFFEu}) midpoints.push_back((m + 0.5) * Power2(-149));
    return midpoints;
}

// The total of `content`, read in blocks of block.size() bytes.
float ReadAlone(const std::string& content, std::vector<char>& block)
{
    std::istringstream in(content);
    const SumOutcome outcome = SumNumbers(in, block.data(), block.size(), TestedScanLevel());
    EXPECT_EQ(outcome.end, SumEnd::EndOfData);
    return outcome.total;
}

// The first 19 significant digits of a text in scientific notation, and q, as the long
// numbers' lane takes them.
void Significand(const std::string& text, std::uint64_t& w, int& q)
{
    const std::size_t mark = text.find('e');
    std::string digits = text.substr(0, 1) + text.substr(2, mark - 2);
    const int exponent = std::stoi(text.substr(mark + 1));
    int dropped = 0;
    if (digits.size() > decimal_to_double::kMostDigits) {
        dropped = static_cast<int>(digits.size() - decimal_to_double::kMostDigits);
        digits.resize(decimal_to_double::kMostDigits);
    }
    w = std::stoull(digits);
    q = exponent - static_cast<int>(text.substr(2, mark - 2).size()) + dropped;
}

TEST(MidpointSweep, reads_every_double_near_a_float_midpoint_as_the_nearest_double_narrowed)
{
    constexpr int kUnits = 12;  // either side, past float_narrowing::kSlack
    const std::string zeros = std::string(200, ' ') + "0 ";
    std::vector<char> programBlock(kProgramBlockSize), smallBlock(61), leastBlock(kMinimumBlockSize);
    // Whether the lane's shortcut declined near a midpoint, and took one further out, on
    // each side: the sweep must reach its boundary from below and from above.
    bool declined[2] = {false, false}, took[2] = {false, false};
    for (const double midpoint : Midpoints()) {
        for (int units = -kUnits; units <= kUnits; ++units) {
            const double d = test_numbers::UnitsAway(midpoint, units);
            const auto expected = static_cast<float>(d);
            for (const int count : {17, 20, 21, 22, 23, 24, 25}) {
                for (const bool negative : {false, true}) {
                    const std::string text = (negative ? "-" : "") + Scientific(d, count);
                    const float want = negative ? -expected : expected;
                    const float wantTotal = 0.0f + want;  // a reading's total starts at +0
                    const auto where = [&] { return text + " (" + std::to_string(units) + " units from a midpoint)"; };
                    // The lane on its own: it takes it with the right value, or leaves it.
                    const PaddedText padded(text + " ");
                    const char* pos = padded.start();
                    __m128 total = _mm_set_ss(-0.0f);
                    number_scan::Lane lane = number_scan::Lane::Declined;
                    {
                        const FloatingPointForReading reading;
                        lane = TestedScanLevel().takeNumber(pos, pos + text.size() + 1, total);
                    }
                    if (lane != number_scan::Lane::Declined) {
                        ASSERT_EQ(lane, number_scan::Lane::Long) << where();
                        ASSERT_EQ(BitsOf(_mm_cvtss_f32(total)), BitsOf(want)) << "the lane: " << where();
                    }
                    // Amid other numbers, where the fast path reads, then by the exact path.
                    std::string amid = zeros;
                    amid.append(text).append(zeros);
                    ASSERT_EQ(BitsOf(ReadAlone(amid, programBlock)), BitsOf(wantTotal))
                        << "amid other numbers: " << where();
                    ASSERT_EQ(BitsOf(ReadAlone(text, smallBlock)), BitsOf(wantTotal)) << "the exact path: " << where();
                    ASSERT_EQ(BitsOf(ReadAlone(text, leastBlock)), BitsOf(wantTotal)) << "across blocks: " << where();
                    if (negative || units == 0 || d < 0x1p-126) continue;
                    std::uint64_t w = 0;
                    int q = 0;
                    Significand(text, w, q);
                    double scaled = 0.0;
                    const bool decided = float_narrowing::ScaleForFloat(decimal_to_double::ToDouble(w), q, scaled);
                    (decided ? took : declined)[units > 0 ? 1 : 0] = true;
                }
            }
        }
    }
    EXPECT_TRUE(declined[0] && declined[1]) << "no double near a midpoint, on one side, was handed over";
    EXPECT_TRUE(took[0] && took[1]) << "no double further out, on one side, was scaled for float";
}

}  // namespace
