// The fast path's lanes, each called on its own: which lane takes a number, its value and
// where the next number starts; or that every lane declines it. A lane that declines what
// it should take fails here, though the exact path would give the same sum.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <emmintrin.h>

#include <gtest/gtest.h>

#include "exact_number.h"
#include "floating_point_state.h"
#include "number_scan.h"
#include "padded_text.h"
#include "test_main.h"
#include "test_numbers.h"
#include "white_space.h"

namespace {

using number_scan::Lane;
using test_numbers::BitsOf;
using test_numbers::StandardSum;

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
Taken TakeFirst(const std::string& text, std::size_t stopAt)
{
    const PaddedText padded(text);
    const char* const start = padded.start();
    const char* pos = start;
    __m128 total = _mm_set_ss(-0.0f);  // -0 + v is v, for either zero too
    const FloatingPointForReading reading;
    const Lane lane = TestedScanLevel().takeNumber(pos, start + stopAt, total);
    return {lane, _mm_cvtss_f32(total), static_cast<std::size_t>(pos - start)};
}

struct Row {
    std::string name;
    std::string text;  // the number, the bytes after it, and perhaps more
    Lane lane;
    float value;           // when taken, compared bit for bit
    std::size_t next;      // when taken
    std::size_t stop = 0;  // where eight one-digit numbers may reach, from the start; 0: the text's end
};

void ExpectTaken(const Row& row)
{
    SCOPED_TRACE(row.name + ": \"" + row.text + "\"");
    const Taken taken = TakeFirst(row.text, row.stop != 0 ? row.stop : row.text.size());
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
        {"eight reaching one byte past the stop", "1 2 3 4 5 6 7 8 ", Lane::Integer, 1.0f, 2, 15},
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
        {"exponent with a plus sign", "1e+5 ", Lane::ScaledShort, 100000.0f, 5},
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
        {"22 digits and a sign", "+2.75650425482949246111 ", Lane::Long, 0x1.60d522p+1f, 24},
        {"zeros only, and an exponent", "0000000000000000e30 ", Lane::Long, 0.0f, 20},
        {"a point in a long number's exponent", "1.234567890123456e1.5 ", Lane::Declined, 0.0f, 0},
        {"two points in a long number", "1234567.123456.789 ", Lane::Declined, 0.0f, 0},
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

// Runs of one shape, called on their own: how many numbers a run takes from the start of
// the text, and where it hands back to the lanes.
struct RunTaken {
    unsigned taken;
    float total;
    std::size_t handedBackAt;  // from the start
};

RunTaken RunFromStart(const std::string& text, std::size_t stopAt)
{
    const PaddedText padded(text);
    const char* const start = padded.start();
    const FloatingPointForReading reading;
    const shape_runs::RunEnd end = TestedScanLevel().runFrom(start, start + stopAt, _mm_set_ss(0.0f));
    return {end.taken, _mm_cvtss_f32(end.total), static_cast<std::size_t>(end.pos - start)};
}

struct RunRow {
    std::string name;
    std::string text;
    unsigned taken;            // numbers from the start
    std::size_t handedBackAt;  // where the first one it does not take starts
};

void ExpectRun(const RunRow& row, std::size_t stopAt)
{
    SCOPED_TRACE(row.name + ": \"" + row.text + "\", stop at " + std::to_string(stopAt));
    const RunTaken run = RunFromStart(row.text, stopAt);
    EXPECT_EQ(run.taken, row.taken);
    EXPECT_EQ(run.handedBackAt, row.handedBackAt);
    EXPECT_EQ(BitsOf(run.total), BitsOf(StandardSum(row.text, run.taken))) << run.total;
}

TEST(Runs, take_each_shape_for_as_long_as_it_lasts)
{
    const std::vector<std::vector<std::string>> shapes = {
        {"0.5", "-1.5", "+9.9", "12.0", "-12.3", "99999.1", "3.0", "-0.1"},
        {"123.456789", "-0.000001", "999.999999", "+42.123456", "-999.000000", "0.500000", "7.250000", "1.100000"},
        {"1.2345678", "-12345678.1234567", "0.0000001", "9.9999999", "+1.0000000", "-5.5000000", "3.1415926",
         "2.7182818"},
        {"12", "-34", "+567", "123456789012345", "-12345678901234", "10", "0000000000042", "99"},
        {"1e+05", "-2E-03", "9e+00", "1e-22", "+5e+22", "1e+01", "3e-07", "8e+07"},
        {"1.234560e+05", "-9.999999e-01", "+1.000000E+00", "5.500000e-16", "1.234567e+22", "-7.000000e-07",
         "3.141593e+00", "2.718282e-03"},
        {"1.2345678e+07", "-1.0000000e-15", "9.9999999e+29", "1.5000000E-01", "2.0000000e+00", "-3.0000000e+10",
         "4.0000000e-05", "5.0000000e+01"},
        {"3.141592654", "-0.000000001", "+999999.999999999", "12.500000000", "-1.000000000", "0.123456789",
         "7.000000001", "42.424242424"},
        {".123456789012345", "-.000000000000001", "+.999999999999999", ".500000000000000", ".000000000000000",
         "-.314159265358979", ".271828182845904", ".100000000000000"},
        {"1.23456789e+05", "-9.99999999e-01", "+1.00000000E+00", "5.50000000e-14", "1.23456789e+22", "-7.00000000e-07",
         "3.14159265e+00", "2.71828183e-03"},
        {"1.2345678901e+05", "-9.9999999999e-01", "+1.0000000000E+00", "5.5000000000e-12", "1.2345678901e+22",
         "-7.0000000000e-07", "3.1415926536e+00", "2.7182818285e-03"},
    };
    for (const auto& numbers : shapes) {
        const std::string text = Joined(numbers);
        ExpectRun({"a run", text, static_cast<unsigned>(numbers.size()), text.size()}, text.size());
        const std::string spaced = Joined(numbers, " ");
        ExpectRun({"a run, spaced", spaced, static_cast<unsigned>(numbers.size()), spaced.size()}, spaced.size());
        const std::string tabbed = Joined(numbers, "\t");
        ExpectRun({"a run, tabbed", tabbed, static_cast<unsigned>(numbers.size()), tabbed.size()}, tabbed.size());
    }
}

// A number of another shape, or a look-alike that is no number, at each place of a run
// after its first, which sets its shape: the run hands back exactly there, whether it is
// the first or the second of a round.
TEST(Runs, hand_back_at_the_first_number_of_another_shape)
{
    const struct {
        const char* name;
        const char* of;     // a number of the run's shape
        const char* other;  // what breaks it
    } breaks[] = {
        {"another fraction length", "123.456789", "123.45678"},
        {"an integer among decimals", "123.456789", "1234567890"},
        {"a decimal comma", "123.456789", "123,456789"},
        {"a slash for the point", "123.456789", "123/456789"},
        {"two points", "123.456789", "12.3.4567"},
        {"a letter", "123.456789", "123.45678x"},
        {"an exponent", "123.456789", "1.23456e+5"},
        {"a byte from 0x80 after it", "123.456789", "123.456789\xE9"},
        {"a control byte after it", "123.456789", "123.456789\x01"},
        {"a colon for its last digit", "123.456789", "123.45678:"},
        {"the fraction's digits alone", "123.456789", "123456"},
        {"17 bytes", "123.456789", "1234567890.123456"},
        {"16 digits", "123.456789", "123456789.1234567"},
        {"a sign alone", "123.456789", "-"},
        {"a point alone", "123.456789", "."},
        {"16 integer digits", "1234567890", "1234567890123456"},
        {"a 16th fraction digit", ".123456789012345", ".1234567890123456"},
        {"an 11th digit after an exponent's point", "1.2345678901e+05", "1.23456789012e+05"},
        {"a decimal among integers", "1234567890", "12345.6789"},
        {"d for the exponent mark", "1.234560e+05", "1.234560d+05"},
        {"a comma for the exponent's sign", "1.234560e+05", "1.234560e,05"},
        {"a point for the exponent's sign", "1.234560e+05", "1.234560e.05"},
        {"a slash for the exponent's sign", "1.234560e+05", "1.234560e/05"},
        {"f for the exponent mark", "1.234560e+05", "1.234560f+05"},
        {"a slash for the mantissa's point", "1.234560e+05", "1/234560e+05"},
        {"an exponent of 64", "1.234560e+05", "1.234560e-64"},
        {"a comma for the mantissa's point", "1.234560e+05", "1,234560e+05"},
        {"three exponent digits", "1.234560e+05", "1.23456e+005"},
        {"no exponent sign", "1.234560e+05", "1.2345600e05"},
        {"an exponent past 10^22", "1.234560e+05", "1.234560e+29"},
        {"an exponent below 10^-22", "1.234560e+05", "1.234560e-17"},
        {"two blanks", "1.234560e+05", ""},
    };
    for (const auto& b : breaks) {
        for (unsigned at = 1; at <= 8; ++at) {
            // Two blanks right after the first make a run of numbers blanks apart, which
            // the next test reads.
            if (b.other[0] == '\0' && at == 1) continue;
            std::vector<std::string> numbers(12, b.of);
            numbers[at] = b.other;
            const std::string text = Joined(numbers);
            ExpectRun({std::string(b.name) + " at " + std::to_string(at), text, at, StartOf(text, at)}, text.size());
        }
    }
}

// Numbers at the edges of a shape, first and later in a run: each one is taken.
TEST(Runs, take_numbers_at_the_edges_of_their_shape)
{
    const struct {
        const char* name;
        const char* text;
        unsigned taken;
    } rows[] = {
        {"no integer digit", "0.5\n.5\n0.5\n", 3},
        {"a one-digit integer among longer ones", "12\n7\n12\n", 3},
        {"the last exact power of ten", "1e+22\n1e+22\n", 2},
        {"the least exact power of ten", "1e-22\n1e-22\n", 2},
        {"16 bytes and a sign", "-12345678.1234567\n-12345678.1234567\n", 2},
        {"an upper-case E first", "1E+05\n1E+05\n", 2},
        {"a sign first", "-1.5e+05\n-1.5e+05\n", 2},
        {"15 digits", "123456789012345\n123456789012345\n", 2},
        {"8 integer and 7 fraction digits", "12345678.1234567\n12345678.1234567\n", 2},
        {"15 fraction digits", "-.123456789012345\n.123456789012345\n", 2},
        {"14 fraction digits and a sign", "-1.23456789012345\n+1.23456789012345\n", 2},
        {"10 digits after an exponent's point", "-1.2345678901e+05\n1.2345678901E-05\n", 2},
    };
    for (const auto& row : rows) {
        const std::string text = row.text;
        ExpectRun({row.name, text, row.taken, text.size()}, text.size());
        // A round that starts before the stop takes its second number too, at its edges,
        // where the second ends within the round's 32 bytes.
        const std::size_t secondEnd = text.find('\n', StartOf(text, 1));
        const unsigned inRound = secondEnd < 32 ? 2 : 1;
        ExpectRun({std::string(row.name) + ", one round", text, inRound,
                   inRound < row.taken ? StartOf(text, inRound) : text.size()},
                  1);
    }
    // And shapes it has not: a run of them is not started.
    for (const char* text : {"1.23456789012e+05\n1.23456789012e+05\n", "1234567890123456\n1234567890123456\n",
                             ".1234567890123456\n.1234567890123456\n"})
        ExpectRun({"no shape", text, 0, 0}, std::string(text).size());
}

// Numbers with more than one blank between them, as in columns: a run that starts so takes
// them all, past blanks of any kind; one that starts with one blank hands back where more
// come; a byte among the blanks that is none ends the run there.
TEST(Runs, take_numbers_with_more_than_one_blank_between_them)
{
    const std::vector<std::string> numbers = {"123.456789",  "-0.000001", "999.999999", "+42.123456",
                                              "-999.000000", "0.500000",  "7.250000",   "1.100000"};
    std::string aligned;  // right-aligned in 14 columns, the first one's blanks left out
    for (const std::string& n : numbers) aligned += (aligned.empty() ? "" : std::string(14 - n.size(), ' ')) + n + "\n";
    const std::string twoBlanks = Joined(numbers, "  ");
    const std::string lineEnds = Joined(numbers, "\r\n");
    const std::string blanksAndTabs = Joined(numbers, " \t \n");
    const std::string oneThenTwo = "1.5 2.5  3.5 4.5  5.5 6.5\n";
    const std::string controlByte = "123.456789  123.456789  \x01 123.456789  ";
    const std::string controlByteSecond = "123.456789  \x01 123.456789  123.456789  ";
    const std::string farApart = "1.5" + std::string(40, ' ') + "2.5  3.5  ";
    const std::string signLast = "1.5" + std::string(28, ' ') + "-2.5  3.5  ";
    const RunRow rows[] = {
        {"aligned in columns", aligned, 8, aligned.size()},
        {"two blanks apart", twoBlanks, 8, twoBlanks.size()},
        {"carriage returns and line feeds", lineEnds, 8, lineEnds.size()},
        {"blanks and tabs", blanksAndTabs, 8, blanksAndTabs.size()},
        {"one blank first, then two", oneThenTwo, 2, StartOf(oneThenTwo, 2)},
        {"a control byte among the blanks before a round", controlByte, 2, controlByte.find('\x01')},
        {"a control byte among the blanks in a round", controlByteSecond, 1, controlByteSecond.find('\x01')},
        {"blanks past a round's 32 bytes", farApart, 1, farApart.find('2')},
        {"a sign in a round's last byte after blanks", signLast, 3, signLast.size()},
    };
    for (const RunRow& row : rows) ExpectRun(row, row.text.size());
}

// A round starts only before `stop`, where the block's reach ends; one that starts before
// it takes both its numbers.
TEST(Runs, start_no_round_at_or_past_the_stop)
{
    const std::string text = Joined(std::vector<std::string>(10, "-12.25"));  // 7 bytes each
    for (std::size_t stop = 1; stop <= text.size(); ++stop) {
        const auto rounds = static_cast<unsigned>((stop + 13) / 14);
        ExpectRun({"rounds before the stop", text, 2 * rounds, 14 * rounds}, stop);
    }
}

// The look for a shape: a number of none starts no run.
TEST(Runs, start_only_at_a_number_of_a_shape)
{
    for (const char* text : {"1 2 3 4 5 ", "1.2345678901234567 2.3456789012345678 ", "1e5 2e5 3e5 ",
                             "0.1234567890123456789 ", "x 1.5 2.5 ", "1.5e+005 2.5e+005 "}) {
        ExpectRun({"no shape", text, 0, 0}, std::string(text).size());
    }
}
