// The fast path's lanes, each called on its own: which lane takes a number, its value and
// where the next number starts; or that every lane declines it. A lane that declines what
// it should take fails here, though the exact path would give the same sum.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <emmintrin.h>

#include <gtest/gtest.h>

#include "floating_point_state.h"
#include "number_scan.h"
#include "test_main.h"
#include "test_numbers.h"
#include "white_space.h"

namespace {

using number_scan::Lane;
using test_numbers::BitsOf;

constexpr float kInf = std::numeric_limits<float>::infinity();

const char* NameOf(Lane lane)
{
    switch (lane) {
    case Lane::Declined:
        return "declined";
    case Lane::OneDigitBatch:
        return "one-digit batch";
    case Lane::Integer:
        return "integer";
    case Lane::ShortDecimal:
        return "short decimal";
    case Lane::ScaledShort:
        return "scaled short number";
    case Lane::Long:
        return "long number";
    }
    return "?";
}

struct Taken {
    Lane lane;
    float value;       // the total, from -0, after the lane added to it
    std::size_t next;  // where the next number starts, from the number's start
};

// The number at the start of `text`, with blanks before it as far as a lane reads back
// and bytes that start no number after it as far as a lane reads on. Eight one-digit
// numbers go as one only within `text`.
Taken TakeFirst(const std::string& text)
{
    std::string buffer(number_scan::kBehind, ' ');
    buffer += text;
    buffer += std::string(number_scan::kReach + 16, 'x');
    const char* const start = buffer.data() + number_scan::kBehind;
    const char* pos = start;
    __m128 total = _mm_set_ss(-0.0f);  // -0 + v is v, for either zero too
    const FloatingPointForReading reading;
    const Lane lane = TestedScanLevel().takeNumber(pos, start + text.size(), total);
    return {lane, _mm_cvtss_f32(total), static_cast<std::size_t>(pos - start)};
}

struct Row {
    std::string name;
    std::string text;  // the number, the bytes after it, and perhaps more
    Lane lane;
    float value;       // when taken, compared bit for bit
    std::size_t next;  // when taken
};

void ExpectTaken(const Row& row)
{
    SCOPED_TRACE(row.name + ": \"" + row.text + "\"");
    const Taken taken = TakeFirst(row.text);
    ASSERT_EQ(NameOf(taken.lane), std::string(NameOf(row.lane)));
    if (row.lane == Lane::Declined) return;
    EXPECT_EQ(BitsOf(taken.value), BitsOf(row.value)) << taken.value << " != " << row.value;
    EXPECT_EQ(taken.next, row.next);
}

TEST(Lanes, each_takes_its_shapes_up_to_its_edges)
{
    const Row rows[] = {
        // Eight one-digit numbers, each followed by one blank, as one.
        {"eight one-digit numbers", "1 2 3 4 5 6 7 8 ", Lane::OneDigitBatch, 36.0f, 16},
        {"eight, every kind of blank", "1\t2\n3\v4\f5\r6 7 8\n", Lane::OneDigitBatch, 36.0f, 16},
        {"eight, then more blanks", "1 2 3 4 5 6 7 8 \r\n 9", Lane::OneDigitBatch, 36.0f, 19},
        {"eight reaching past the end", "1 2 3 4 5 6 7 8", Lane::Integer, 1.0f, 2},
        {"seven, then two digits", "1 2 3 4 5 6 7 12 ", Lane::Integer, 1.0f, 2},
        {"eight, one of them glued", "1 2 3 4 5 6 7 8-", Lane::Integer, 1.0f, 2},
        // Integers of up to 15 bytes.
        {"one digit", "7 ", Lane::Integer, 7.0f, 2},
        {"negative zero", "-0 ", Lane::Integer, -0.0f, 3},
        {"plus sign", "+42\n", Lane::Integer, 42.0f, 4},
        {"15 digits", "123456789012345 ", Lane::Integer, 123456789012345.0f, 16},
        {"14 digits and a sign", "-12345678901234 ", Lane::Integer, -12345678901234.0f, 16},
        {"leading zeros", "000000000000042 ", Lane::Integer, 42.0f, 16},
        {"every blank after it", "1 \t\n\v\f\r 2", Lane::Integer, 1.0f, 8},
        {"carriage return and line feed after it", "1\r\n2", Lane::Integer, 1.0f, 3},
        // Decimals of 1 to 8 integer digits and 0 to 7 fraction digits, in 15 bytes.
        {"short decimal", "1.5 ", Lane::ShortDecimal, 1.5f, 4},
        {"point at the end", "5. ", Lane::ShortDecimal, 5.0f, 3},
        {"8 + 6 digits", "12345678.123456 ", Lane::ShortDecimal, 12345678.0f, 16},
        {"7 + 7 digits", "1234567.1234567 ", Lane::ShortDecimal, 1234567.125f, 16},
        {"7 + 6 digits and a sign", "-1234567.123456 ", Lane::ShortDecimal, -1234567.125f, 16},
        {"tenths", "0.1 ", Lane::ShortDecimal, 0.1f, 4},
        {"9 integer digits", "123456789.5 ", Lane::ScaledShort, 123456792.0f, 12},
        {"8 fraction digits", "1.12345678 ", Lane::ScaledShort, 1.12345678f, 11},
        {"no integer digit", ".5 ", Lane::ScaledShort, 0.5f, 3},
        {"no integer digit, a sign", "-.25 ", Lane::ScaledShort, -0.25f, 5},
        // Other numbers of up to 15 bytes: exponents of up to four digits.
        {"exponent", "1e5 ", Lane::ScaledShort, 100000.0f, 4},
        {"exponent with a sign", "-2.5E-3\n", Lane::ScaledShort, -0.0025f, 8},
        {"four exponent digits", "1e0001 ", Lane::ScaledShort, 10.0f, 7},
        {"five exponent digits", "1e00001 ", Lane::Declined, 0.0f, 0},
        {"last exact power up", "1e37 ", Lane::ScaledShort, 1e37f, 5},
        {"one past the last exact power up", "1e38 ", Lane::ScaledShort, 1e38f, 5},
        {"last exact power down", "1e-7 ", Lane::ScaledShort, 1e-7f, 5},
        {"one past the last exact power down", "1e-8 ", Lane::ScaledShort, 1e-8f, 5},
        {"far exponent", "12e300 ", Lane::ScaledShort, kInf, 7},
        {"far negative exponent", "-3e-30 ", Lane::ScaledShort, -3e-30f, 7},
        {"15 bytes with an exponent", "1.234567891e-12 ", Lane::ScaledShort, 1.234567891e-12f, 16},
        // Numbers of 16 to 31 bytes.
        {"16 digits", "1234567890123456 ", Lane::Long, 1234567890123456.0f, 17},
        {"16 bytes with a sign", "+123456789012345 ", Lane::Long, 123456789012345.0f, 17},
        {"8 + 7 digits", "12345678.1234567 ", Lane::Long, 12345678.0f, 17},
        {"19 digits", "1234567890123456789 ", Lane::Long, 0x1.12211p+60f, 20},
        {"20 digits", "12345678901234567890 ", Lane::Long, 0x1.56a954p+63f, 21},
        {"19 digits after the point", "0.1234567890123456789 ", Lane::Long, 0.123456789f, 22},
        {"four exponent digits, long", "1.234567890123456e0001 ", Lane::Long, 12.34567890123456f, 23},
        {"five exponent digits, long", "1.234567890123456e00001 ", Lane::Declined, 0.0f, 0},
        {"31 bytes", "1.23456789012345678901234567890 ", Lane::Long, 1.23456789f, 32},
        {"32 bytes", "1.234567890123456789012345678901 ", Lane::Declined, 0.0f, 0},
        {"last exact power, long", "1234567890123456789e-22 ", Lane::Long, 0x1.02e85cp-13f, 24},
        {"one past the last exact power, long", "1234567890123456789e-23 ", Lane::Long, 0x1.9e4094p-17f, 24},
        // Past 19 digits the value lies in [w, w + 1) * 10^q; here w alone is below a
        // point halfway between two doubles and w + 1 above it: the exact path tells.
        {"one digit past 19, either side of a tie", "143635977099804680.01 ", Lane::Declined, 0.0f, 0},
        // A tie between two doubles: the converter hands it to the exact path.
        {"tie between two doubles", "922337251789111232.0 ", Lane::Declined, 0.0f, 0},
        // What no lane takes.
        {"a letter", "x ", Lane::Declined, 0.0f, 0},
        {"a sign alone", "- ", Lane::Declined, 0.0f, 0},
        {"a point alone", ". ", Lane::Declined, 0.0f, 0},
        {"two points", "1.5.5 ", Lane::Declined, 0.0f, 0},
        {"a second exponent", "1e2e3 ", Lane::Declined, 0.0f, 0},
        {"an exponent without digits", "1e ", Lane::Declined, 0.0f, 0},
        {"a point in the exponent", "1e1.5 ", Lane::Declined, 0.0f, 0},
        {"a sign after the number", "1-2 ", Lane::Declined, 0.0f, 0},
        {"a decimal comma", "1,5 ", Lane::Declined, 0.0f, 0},
        {"a long number's decimal comma", "1234567890,1234567 ", Lane::Declined, 0.0f, 0},
        {"a control byte in white space", "1.5\x01 2", Lane::Declined, 0.0f, 0},
        {"a control byte among one-digit numbers",
         "1\x01"
         "2 3 4 5 6 7 8 ",
         Lane::Declined, 0.0f, 0},
        {"a control byte after an integer", "12\x01 3 ", Lane::Declined, 0.0f, 0},
        {"a control byte after a long integer", "1234567890123456789\x01 2 ", Lane::Declined, 0.0f, 0},
    };
    for (const Row& row : rows) ExpectTaken(row);
}

// A number of each lane followed by each byte that may end it, or may seem to: white space
// ends it, and every other byte below '!' or from 0x80, and ':' and '/' either side of the
// digits, makes every lane decline.
TEST(Lanes, only_white_space_ends_a_number)
{
    const struct {
        const char* before;  // the number, or the first of eight
        const char* after;   // what follows the byte
        Lane lane;
        float value;
    } samples[] = {
        {"1", "2 3 4 5 6 7 8 ", Lane::OneDigitBatch, 36.0f},
        {"12", " ", Lane::Integer, 12.0f},
        {"1.5", " ", Lane::ShortDecimal, 1.5f},
        {"1e5", " ", Lane::ScaledShort, 100000.0f},
        {"1234567890.1234567", " ", Lane::Long, 1234567890.1234567f},
    };
    std::vector<char> bytes;
    for (int b = 0; b <= ' '; ++b) bytes.push_back(static_cast<char>(b));
    for (int b = 0x7F; b <= 0xFF; ++b) bytes.push_back(static_cast<char>(b));
    bytes.push_back(':');
    bytes.push_back('/');
    for (const auto& sample : samples) {
        for (const char b : bytes) {
            const std::string text = std::string(sample.before) + b + sample.after;
            const bool ends = IsWhiteSpace(b);
            const std::size_t next = sample.lane == Lane::OneDigitBatch ? 16 : text.size();
            ExpectTaken({std::string(NameOf(sample.lane)) + " followed by byte " +
                             std::to_string(static_cast<unsigned char>(b)),
                         text, ends ? sample.lane : Lane::Declined, sample.value, next});
        }
    }
}

}  // namespace
