// Rounds of mixed shapes, called on their own: what one round takes, and, round after
// round, what they take, give the lanes, decline and hand back, amid numbers whose
// shapes change from one to the next.
#include <string>
#include <vector>

#include <emmintrin.h>

#include <gtest/gtest.h>

#include "floating_point_state.h"
#include "number_scan.h"
#include "padded_text.h"
#include "test_main.h"
#include "test_numbers.h"
#include "white_space.h"

namespace {

using test_numbers::BitsOf;
using test_numbers::StandardSum;

struct MixedTaken {
    unsigned byRounds;
    unsigned byLanes;
    bool declined;
    std::size_t stoppedAt;  // from the start
    float total;
};

MixedTaken MixedFromStart(const std::string& text, std::size_t until)
{
    const PaddedText padded(text);
    const FloatingPointForReading reading;
    const number_scan::MixedEnd end =
        TestedScanLevel().addByMixedShapes(padded.start(), padded.start() + until, _mm_set_ss(0.0f));
    return {end.byRounds, end.byLanes, end.declined, static_cast<std::size_t>(end.pos - padded.start()),
            _mm_cvtss_f32(end.total)};
}

// One number of each shape: fixed point with 0 to 15 fraction digits, scientific with 0
// to 10, at the edges of their lengths, with and without signs, both exponent marks.
const std::vector<std::string> kOneOfEachShape = {
    "12", "-123456789012345", "+1.5", "-12.25", "0.125", "123.4567", ".12345", "-1234.567890", "1.1234567",
    "12.12345678", "-0.123456789", "1.1234567890", "+12.12345678901", "1.123456789012", "0.1234567890123",
    ".12345678901234", ".123456789012345", "1e+05", "-2E-03", "1.5e+00", "-9.99e+22", "1.234e-10", "+1.2345E+05",
    "1.234560e+05", "-1.2345678e-05", "9.87654321e+01", "1.234567890e-03", "-1.2345678901e+07",
    // The last exact powers of ten: q = 22 and q = -22.
    "1e+22", "-1.5e-21"};

void ExpectMixed(const std::string& name, const std::string& text, const MixedTaken& expected)
{
    SCOPED_TRACE(name + ": \"" + text + "\"");
    const MixedTaken taken = MixedFromStart(text, text.size());
    EXPECT_EQ(taken.byRounds, expected.byRounds);
    EXPECT_EQ(taken.byLanes, expected.byLanes);
    EXPECT_EQ(taken.declined, expected.declined);
    EXPECT_EQ(taken.stoppedAt, expected.stoppedAt);
    EXPECT_EQ(BitsOf(taken.total), BitsOf(expected.total)) << taken.total << " != " << expected.total;
}

// A round's numbers by position: each shape first and second in a round, after one
// blank or two, of each kind.
TEST(MixedShapes, rounds_take_every_shape_one_after_another)
{
    const std::vector<std::vector<std::string>> separators = {{" "},  {"\n"},   {"\t"},
                                                              {"  "}, {"\r\n"}, {" ", "\t\t", "\n", "\r\n"}};
    for (std::size_t shift = 0; shift < kOneOfEachShape.size(); ++shift) {
        std::vector<std::string> numbers(kOneOfEachShape.begin() + static_cast<std::ptrdiff_t>(shift),
                                         kOneOfEachShape.end());
        numbers.insert(numbers.end(), kOneOfEachShape.begin(),
                       kOneOfEachShape.begin() + static_cast<std::ptrdiff_t>(shift));
        for (const auto& between : separators) {
            const std::string text = Separated(numbers, between);
            const auto count = static_cast<unsigned>(numbers.size());
            ExpectMixed("from shape " + std::to_string(shift), text,
                        {count, 0, false, text.size(), StandardSum(text, count)});
        }
    }
}

// A number of no shape, or of one that a round cannot take exactly, anywhere among the
// others: the lanes take it, and the rounds go on after it.
TEST(MixedShapes, lanes_take_each_number_of_no_shape_among_them)
{
    const struct {
        const char* name;
        const char* text;
    } others[] = {
        {"one digit", "7"},
        {"16 digits", "1234567890123456"},
        {"16 fraction digits", "0.1234567890123456"},
        {"17 bytes", "-.1234567890123456"},
        {"a long number", "-0.74275269254238929"},
        {"11 fraction digits before an exponent", "1.23456789012e+05"},
        {"three exponent digits", "1.5e+005"},
        {"an exponent without a sign", "1.5e05"},
        {"a point at the end", "12."},
        {"two mantissa digits before an exponent", "12e+05"},
        {"an exponent past 10^22", "1.5e+25"},
        {"an exponent below 10^-22", "1.5e-24"},
        {"one power of ten past the last exact one", "1e+23"},
        {"one power of ten below the least exact one", "1.5e-22"},
    };
    const std::vector<std::string> shaped = {"1.5", "-12.25", "1.234560e+05", "42", "0.001", "-3e-01", "7.25", "99"};
    for (const auto& other : others) {
        for (unsigned at = 0; at < 4; ++at) {
            std::vector<std::string> numbers = shaped;
            numbers.insert(numbers.begin() + static_cast<std::ptrdiff_t>(at), other.text);
            const std::string text = Separated(numbers, {"\n"});
            const auto count = static_cast<unsigned>(numbers.size());
            ExpectMixed(std::string(other.name) + " at " + std::to_string(at), text,
                        {count - 1, 1, false, text.size(), StandardSum(text, count)});
        }
    }
}

// What looks like a number of a shape and is none, first or second of a round: nothing
// takes it, and the rounds stop at its start with the numbers before it added.
TEST(MixedShapes, look_alikes_are_declined_where_they_stand)
{
    const struct {
        const char* name;
        const char* text;
        const char* like;  // a number of the shape it looks like
    } lookAlikes[] = {
        {"a decimal comma", "123,456789", "123.456789"},
        {"a slash for the point", "123/456789", "123.456789"},
        {"a colon for a digit", "123.45678:", "123.456789"},
        {"two points", "12.3.4567", "123.456789"},
        {"d for the exponent mark", "1.234560d+05", "1.234560e+05"},
        {"a comma for the exponent's sign", "1.234560e,05", "1.234560e+05"},
        {"a point for the exponent's sign", "1.234560e.05", "1.234560e+05"},
        {"a slash for the exponent's sign", "1.234560e/05", "1.234560e+05"},
        {"a comma for the mantissa's point", "1,234560e+05", "1.234560e+05"},
        {"a point in the exponent", "1.23456e+0.5", "1.234560e+05"},
        {"a control byte after it", "1.5\x01", "1.5"},
        {"a byte from 0x80 after it", "1.5\xE9", "1.5"},
        {"a sign alone", "-", "-10"},
        {"a point alone", ".", "0.5"},
    };
    for (const auto& lookAlike : lookAlikes) {
        for (unsigned at = 0; at < 4; ++at) {
            std::vector<std::string> numbers = {lookAlike.like, "-2.5e+01", lookAlike.like, "12.125", lookAlike.like};
            numbers.insert(numbers.begin() + static_cast<std::ptrdiff_t>(at), lookAlike.text);
            const std::string text = Separated(numbers, {" "});
            ExpectMixed(std::string(lookAlike.name) + " at " + std::to_string(at), text,
                        {at, 0, true, StartOf(text, at), StandardSum(text, at)});
        }
    }
}

// A round starts only before `until`, where the block's reach ends; one that starts before
// it takes both its numbers.
TEST(MixedShapes, start_no_round_at_or_past_until)
{
    const std::string text = Separated(std::vector<std::string>(10, "-12.25"), {"\n", " "});  // 7 bytes each
    for (std::size_t until = 1; until <= text.size(); ++until) {
        SCOPED_TRACE("until " + std::to_string(until));
        const auto rounds = static_cast<unsigned>((until + 13) / 14);
        const MixedTaken taken = MixedFromStart(text, until);
        EXPECT_EQ(taken.byRounds, 2 * rounds);
        EXPECT_EQ(taken.stoppedAt, 14 * rounds);
        EXPECT_EQ(BitsOf(taken.total), BitsOf(StandardSum(text, 2 * rounds)));
    }
    // Blanks that reach past `until`: the lanes take no number beyond it either.
    const std::string blanks = "1.5 2.5   " + std::string(40, ' ') + "3.5 4.5 ";
    const MixedTaken taken = MixedFromStart(blanks, 10);
    EXPECT_EQ(taken.byRounds, 2u);
    EXPECT_EQ(taken.byLanes, 0u);
    EXPECT_EQ(taken.stoppedAt, 50u);
}

// Where the rounds take few numbers, they soon hand back to the lanes' own loop: a file
// of long numbers, or of one-digit ones, is read by the lanes alone after a few.
TEST(MixedShapes, hand_back_to_the_lanes_where_few_numbers_have_a_shape)
{
    for (const char* number : {"-0.74275269254238929", "7"}) {
        const std::string text = Separated(std::vector<std::string>(200, number), {" "});
        SCOPED_TRACE(number);
        const MixedTaken taken = MixedFromStart(text, text.size());
        EXPECT_EQ(taken.byRounds, 0u);
        EXPECT_FALSE(taken.declined);
        EXPECT_LT(taken.stoppedAt, text.size() / 4);
        EXPECT_EQ(taken.stoppedAt, StartOf(text, taken.byLanes * (number[1] == '\0' ? 8 : 1)));
    }
}

// Where most numbers have a shape, the rounds go on to the end, however the numbers of
// none come among them.
TEST(MixedShapes, go_on_where_most_numbers_have_a_shape)
{
    const struct {
        std::vector<std::string> group;  // 12 times
        std::string separator;
        unsigned byLanes;  // of each group
    } rows[] = {
        {{"7", "1.5", "1.5"}, " ", 1},
        {{"7", "7", "1.5", "1.5"}, " ", 2},
        {{"-0.74275269254238929", "1.5", "2.5"}, " ", 1},
        // Three blanks between numbers, as in columns: the rounds take them all.
        {{"1.5", "2.5"}, "   ", 0},
        {{"-1.5", "2.5", "7"}, "   ", 1},
    };
    for (const auto& row : rows) {
        std::vector<std::string> numbers;
        for (int k = 0; k < 12; ++k) numbers.insert(numbers.end(), row.group.begin(), row.group.end());
        const std::string text = Separated(numbers, {row.separator});
        const auto count = static_cast<unsigned>(numbers.size());
        ExpectMixed("groups of \"" + Separated(row.group, {row.separator}) + "\"", text,
                    {count - 12 * row.byLanes, 12 * row.byLanes, false, text.size(), StandardSum(text, count)});
    }
}

// A look for a run: where it finds none worth it, the rounds read on up to the next look,
// twice as far off, unless eight one-digit numbers come next; where it finds one, the run
// reads, and the next look is as near as the first.
TEST(MixedShapes, a_look_that_finds_no_run_reads_by_rounds_up_to_the_next_look)
{
    enum class ReadBy { Run, Rounds, Lanes };
    const struct {
        const char* name;
        std::string text;
        ReadBy readBy;
    } rows[] = {
        {"mixed shapes", Separated(std::vector<std::string>(8, Separated(kOneOfEachShape, {" ", "\n"})), {""}),
         ReadBy::Rounds},
        {"one shape", Separated(std::vector<std::string>(150, "123.456789"), {"\n"}), ReadBy::Run},
        // Eight of them at once in the lanes' batch beat two a round.
        {"one-digit numbers", Separated(std::vector<std::string>(400, "7"), {"\n"}), ReadBy::Lanes},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const PaddedText padded(row.text);
        const FloatingPointForReading reading;
        std::ptrdiff_t every = 256;
        const char* const stop = padded.start() + row.text.size();
        const number_scan::LookEnd look = TestedScanLevel().runOrRounds(padded.start(), stop, _mm_set_ss(0.0f), every);
        EXPECT_FALSE(look.declined);
        EXPECT_EQ(every, row.readBy == ReadBy::Run ? 256 : 512);
        if (row.readBy == ReadBy::Run) {
            EXPECT_EQ(look.pos, stop);
        }
        if (row.readBy == ReadBy::Lanes) {
            EXPECT_EQ(look.pos, padded.start());
        }
        if (row.readBy == ReadBy::Rounds) {
            EXPECT_LE(look.until - padded.start(), 34 + 512);  // after at most the two numbers of a failed run
            EXPECT_GE(look.pos, look.until);                   // at the first number at or past the bound
            EXPECT_LT(look.pos - look.until, 40);
        }
        unsigned count = 0;
        for (const char* p = padded.start(); p < look.pos; ++p)
            count += !IsWhiteSpace(*p) && IsWhiteSpace(p[1]) ? 1 : 0;
        EXPECT_EQ(BitsOf(_mm_cvtss_f32(look.total)), BitsOf(StandardSum(row.text, count)));
    }
}

// One round alone: how many numbers it takes and where the next one starts.
TEST(MixedShapes, a_round_takes_two_numbers_one_or_none)
{
    const struct {
        const char* name;
        std::string text;
        unsigned taken;
        std::size_t next;  // from the start
    } rows[] = {
        {"two of one shape", "1.5 2.5 x", 2, 8},
        {"two of two shapes", "1.5\n-2e+05\nx", 2, 11},
        {"two blanks after each", "1.5  2.5  x", 2, 10},
        {"carriage return and line feed", "1.5\r\n2.5\r\nx", 2, 10},
        {"three blanks after the second", "1.5 2.5   x", 2, 10},
        {"three blanks between them", "1.5   2.5 x", 2, 10},
        {"aligned in columns", "1.5\n   -2.25\n   12.75\n", 2, 16},
        {"a control byte among the blanks between them", "1.5  \x01 2.5 x", 1, 5},
        {"blanks between them past the round's 32 bytes", "1.5" + std::string(40, ' ') + "2.5 x", 1, 30},
        {"a sign in the round's last byte after blanks", "1.5" + std::string(28, ' ') + "-2.5 x", 1, 30},
        {"a long number second", "1.5 1.2345678901234567 x", 1, 4},
        {"a long number first", "1.2345678901234567 1.5 x", 0, 0},
        {"a number of no shape second", "1.5 1.5e+005 x", 1, 4},
        {"a second past the round's 32 bytes", ".123456789012345 -123456789012345 x", 1, 17},
        {"16 bytes, then 14: a blank in the last of the 32 bytes", ".123456789012345 12345678901234 x", 2, 32},
        {"a second that starts with its point", "1.5 .25 x", 2, 8},
        {"the last exact power of ten first", "1e+22 1.5 x", 2, 10},
        {"the last exact power of ten second", "1.5 1e+22 x", 2, 10},
        {"one power past it first", "1e+23 1.5 x", 0, 0},
        {"one power past it second", "1.5 1e+23 x", 1, 4},
        {"a second whose blank lies past the 32 bytes", ".123456789012345 123456789012345 x", 1, 17},
        {"a control byte after the second", "1.5 2.5\x01x", 1, 4},
        {"a control byte between them", "1.5\x01 2.5 x", 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name) + ": \"" + row.text + "\"");
        const PaddedText padded(row.text);
        const FloatingPointForReading reading;
        const char* pos = padded.start();
        __m128 total = _mm_set_ss(0.0f);
        EXPECT_EQ(TestedScanLevel().takeRound(pos, total), row.taken);
        EXPECT_EQ(static_cast<std::size_t>(pos - padded.start()), row.next);
        EXPECT_EQ(BitsOf(_mm_cvtss_f32(total)), BitsOf(StandardSum(row.text, row.taken)));
    }
}

}  // namespace
