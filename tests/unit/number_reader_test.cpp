// The reading of data files, through a real file stream in the platform's text mode.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <windows.h>

#include "number_reader.h"
#include "caller_floating_point.h"
#include "test_main.h"
#include "test_numbers.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

using test_numbers::BitsOf;
using test_numbers::FloatOfBits;

struct Row {
    const char* name;
    std::string content;
    float total;                     // compared bit for bit; any NaN matches a NaN
    unsigned long long invalidLine;  // 0: the content is all numbers
};

std::string Repeat(char c, std::size_t n) { return {std::string(n, c)}; }

std::string Lines(const std::string& line, std::size_t count)
{
    std::string text;
    for (std::size_t k = 0; k < count; ++k) text += line;
    return text;
}

// Text amid zeros, 16 before it and 48 after: where the fast path reads it.
std::string AmidZeros(const std::string& text) { return Lines("0 ", 16) + text + Lines("0 ", 48); }

// A line amid a run of 30 lines of one shape before it and 30 after: where a run reads it.
std::string AmidRun(const std::string& run, const std::string& line) { return Lines(run, 30) + line + Lines(run, 30); }

// The exact midpoint between the double 1 + 2^-24 (itself halfway between two floats)
// and the double above it.
const std::string kDoubleMidpoint = "1.00000005960464488641292746251565404236316680908203125";

const std::vector<Row>& Rows()
{
    static const std::vector<Row> rows = {
        {"blank separated", "1 2 3", 6.0f, 0},
        {"final line end", "1 2 3\n", 6.0f, 0},
        {"white space before the first", " \t\n1 2 3", 6.0f, 0},
        {"empty file", "", 0.0f, 0},
        {"white space only", " \t\r\n\v\f ", 0.0f, 0},
        {"CR LF line ends", "1\r\n2\r\n3\r\n", 6.0f, 0},
        {"CR alone as line end", "1\r2\r3", 6.0f, 0},
        {"single precision total", "16777216 1", 16777216.0f, 0},
        // A double total would reach 16777218 and narrow to it.
        {"total rounded to float at each step", "16777216 1 1", 16777216.0f, 0},
        // Each +1 rounds back down, each -1 is exact: swapping any two of them shows.
        {"numbers added in file order", "16777216 1 -1 1 -1 1 -1 1 -1", 16777215.0f, 0},
        {"tenths", "0.1 0.2", 0.3f, 0},
        {"negative", "-2.5 1", -1.5f, 0},
        {"every form of number", "5 -5 +5 5. .5 1E2 -.25e1 2e+1 400e-2", 132.0f, 0},
        {"no separator after a number", "1-2+4", 3.0f, 0},
        {"a second point starts a number", "1.5.5", 2.0f, 0},
        {"a point after an exponent starts a number", "1e5.5 -2.5e-1.75", 100001.0f, 0},
        {"leading zeros", "007 -000.5 0000000000000000000000000000000001", 7.5f, 0},
        {"many fraction digits", "0.1234567890123456789012345", 0.123456789f, 0},
        // Twenty digits: a 64-bit mantissa would wrap to 1 here.
        {"integer just above 2^64", "18446744073709551617", 18446744073709551616.0f, 0},
        {"twenty digits with a fraction", "1844674407370955.1617", 1844674360770560.0f, 0},
        // Found by tests/tools/find_division_rows.py: short numbers whose quotient lies near
        // a point halfway between two floats, where dividing in float lands on the wrong one.
        {"divided in double, not float: 55841.4553", "55841.4553", 55841.45703125f, 0},
        {"divided in double, not float: 412576.752", "412576.752", 412576.75f, 0},
        {"divided in double, not float: 6702666.61", "6702666.61", 6702666.5f, 0},
        {"divided in double, not float: 9.38952981", "9.38952981", 9.389530181884766f, 0},
        // These show it also where the digits are first scaled to seven fraction places,
        // which rounds another dividend to float.
        {"divided in double, not float: 27770754.9", "27770754.9", 27770754.0f, 0},
        {"divided in double, not float: 14.8216616", "14.8216616", 14.821661949157715f, 0},
        {"divided in double, not float: 8399700.63", "8399700.63", 8399701.0f, 0},
        {"divided in double, not float: 61129628.3", "61129628.3", 61129628.0f, 0},
        // Rounded once, straight to float, this would be 1 + 2^-23.
        {"two roundings: decimal to double to float", "1.000000059604644775390625000000001", 1.0f, 0},
        {"exact double midpoint rounds to even", kDoubleMidpoint, 1.0f, 0},
        // A non-zero digit far past the kept ones still tips the double up.
        {"digits beyond the kept ones", kDoubleMidpoint + Repeat('0', 900) + "1", 1.00000012f, 0},
        {"largest float", "3.4028235e38", std::numeric_limits<float>::max(), 0},
        {"beyond the float range", "3.5e38", kInf, 0},
        {"beyond the double range", "1e400", kInf, 0},
        {"negative beyond the double range", "-1e400", -kInf, 0},
        {"infinities of both signs", "1e400 -1e400", kNan, 0},
        {"overflowing total", "3e38 3e38", kInf, 0},
        {"subnormal float", "1e-45", std::numeric_limits<float>::denorm_min(), 0},
        {"below the smallest subnormal", "1e-46 5", 5.0f, 0},
        {"below the double range", "1e-400 -1e-400 2", 2.0f, 0},
        {"exponent of many digits", "1e99999999999999999999 ", kInf, 0},
        {"negative exponent of many digits", "1e-99999999999999999999 1", 1.0f, 0},
        {"zero with a huge exponent", "0e99999999999 1", 1.0f, 0},
        {"long run of leading zeros", "0." + Repeat('0', 5000) + "1e5001", 1.0f, 0},
        {"integer of a thousand digits", "1" + Repeat('0', 1000), kInf, 0},
        {"long number scaled back", "1" + Repeat('0', 1000) + "e-1000 1", 2.0f, 0},
        {"byte-order mark at the start",
         "\xEF\xBB\xBF"
         "1 2",
         3.0f, 0},
        // At and past the edges of the fast path: 8 + 7 digits, 9 integer digits, 8
        // fraction digits, sixteen bytes, long white space, one-digit numbers.
        {"eight integer and seven fraction digits", "-12345678.1234567", -12345678.0f, 0},
        {"nine integer digits", "123456789.5 1", 123456792.0f, 0},
        {"eight fraction digits", "0.12345678", 0.12345678f, 0},
        {"a number of sixteen bytes", "+1234567.12345678", 1234567.125f, 0},
        {"long white space between numbers", "1" + Repeat(' ', 40) + "2\t\v\f\r\n3", 6.0f, 0},
        {"one-digit numbers", "1 2 3 4 5 6 7 8 9 1 2 3 4 5 6 7 8 9", 90.0f, 0},
        {"one-digit numbers then another", "1 2 3 4 5 6 7 8 -2.5", 33.5f, 0},
        // At the edges of the paths for numbers of every shape: 19 significant digits in a
        // 64-bit mantissa, 20 for the exact path; exact powers of ten up to 10^22 and the
        // product method past them; mantissas at 2^53 and 2^64.
        {"19 significant digits", "1234567890123456789", 0x1.12211p+60f, 0},
        {"19 nines, negative", "-9999999999999999999", -0x1.158e46p+63f, 0},
        {"20 significant digits", "12345678901234567890", 0x1.56a954p+63f, 0},
        {"20 nines", "99999999999999999999", 0x1.5af1d8p+66f, 0},
        {"largest exact power of ten", "1e22", 0x1.0f0cfp+73f, 0},
        {"smallest exact power of ten", "1e-22", 0x1.e39202p-74f, 0},
        {"2^53 times the largest exact power", "9007199254740992e22", 0x1.0f0cfp+126f, 0},
        {"2^53 over the largest exact power", "9007199254740992e-22", 0x1.e39202p-21f, 0},
        {"first power of ten past the exact ones", "1e23", 0x1.52d02cp+76f, 0},
        {"mantissa at 2^53", "9007199254740992", 0x1p+53f, 0},
        {"mantissa just above 2^53", "9007199254740993", 0x1p+53f, 0},
        {"mantissa above 2^53 with a fraction", "9007199254740993e-1", 0x1.99999ap+49f, 0},
        {"mantissa below 2^53, exponent 1", "900719925474099.3e1", 0x1p+53f, 0},
        {"19 digits just below 2^64", "1844674407370955161", 0x1.99999ap+60f, 0},
        {"20 digits at 2^64 - 1", "18446744073709551615", 0x1p+64f, 0},
        {"19 digits and a fraction, scaled down", "1844674407370955161.5e-5", 0x1.0c6f7ap+44f, 0},
        // Halfway between two doubles, the lower one a point halfway between two floats:
        // rounded up, the double gives the float above. The product method must hand over.
        {"halfway between two doubles, with a fraction", "18014399583223810.0", 0x1p+54f, 0},
        {"halfway between two doubles, an integer", "18014399583223810", 0x1p+54f, 0},
        // The same with an exact power of five, where the product itself shows the tie.
        {"halfway between two doubles, times ten", "115292294771585856e1", 0x1.000014p+60f, 0},
        {"halfway between two doubles, times a hundred", "46117027859797120e2", 0x1.00003cp+62f, 0},
        {"largest float, 17 digits", "3.4028234663852886e38", std::numeric_limits<float>::max(), 0},
        {"just below the float overflow point", "3.4028235677973362e38", std::numeric_limits<float>::max(), 0},
        {"at the float overflow point", "3.4028235677973366e38", kInf, 0},
        {"beyond the float range, short", "3.4028236e38", kInf, 0},
        {"just below half the least subnormal float", "7.0064923216240854e-46", 0.0f, 0},
        {"just above half the least subnormal float", "7.0064923216240862e-46", 0x1p-149f, 0},
        {"subnormal float below the least normal", "1.1754942e-38", 0x1.fffffcp-127f, 0},
        {"subnormal float, a power of two", "5.877472e-39", 0x1p-127f, 0},
        {"least subnormal float", "1.4e-45", 0x1p-149f, 0},
        {"four exponent digits, overflow", "1e9999", kInf, 0},
        {"four exponent digits, underflow", "-1e-9999 1", 1.0f, 0},
        {"five exponent digits", "1e10000", kInf, 0},
        {"double range, not float", "1.2345678901234567e-300 -1.7976931348623157e308", -kInf, 0},
        {"least subnormal double", "4.9406564584124654e-324 2", 2.0f, 0},
        // Glued to the number before, so that the byte before it is no white space.
        {"glued at the short path's limits", "5-12345678.1234567 1", -12345672.0f, 0},
        {"glued at 19 digits", "5-1234567890123456789", -0x1.12211p+60f, 0},
        {"glued with an exponent", "5+1.2345678901234567e-3", 0x1.40143ap+2f, 0},
        {"glued after an exponent", "1e1-1.5", 8.5f, 0},
        // A batch of one-digit numbers added out of order shows at 2^24.
        // This pattern comes out otherwise with the halves of a batch of eight swapped, its
        // pairs swapped, or the batch reversed.
        {"one-digit numbers added in file order", "16777216 " + Lines("1 2 2 1 2 1 1 2 ", 150), 16779014.0f, 0},
        {"long run of non-zero one-digit numbers", Lines("1 2 3 4 5 6 7 8 9 ", 200), 9000.0f, 0},
        // Byte counters of the line count must not run past 255 rows of 16 bytes.
        {"lines counted over 300 rows of 16 bytes", Lines("0000000000000 1\n", 300) + "x", 300.0f, 301},
        {"control character in white space", "1 \x01 2", 1.0f, 1},
        {"Ctrl-Z ends the data", "1 2\x1A 3 x", 3.0f, 0},

        {"letter", "abc", 0.0f, 1},
        {"word after numbers", "1 2\n3 x", 6.0f, 2},
        {"decimal comma", "1,5", 1.0f, 1},
        {"sign alone", "1 +", 1.0f, 1},
        {"sign alone at the end", "5 -", 5.0f, 1},
        {"point alone", "\n.", 0.0f, 2},
        {"point without digits before an exponent", ".e5", 0.0f, 1},
        {"exponent without digits at the end", "5 1e", 5.0f, 1},
        {"exponent sign without digits", "1e+\n", 0.0f, 1},
        {"second exponent", "1e2e3", 100.0f, 1},
        {"point for the exponent's digits", "1 1e.5", 1.0f, 1},
        {"double sign", "+-1", 0.0f, 1},
        {"word for infinity", "inf", 0.0f, 1},
        {"word for not-a-number", "1\nnan", 1.0f, 2},
        {"hexadecimal", "0x10", 0.0f, 1},
        {"NUL byte", std::string("1 \0 2", 5), 1.0f, 1},
        {"byte-order mark after the start",
         "1 \xEF\xBB\xBF"
         "2",
         1.0f, 1},
        {"cut-off byte-order mark", "\xEF\xBB", 0.0f, 1},
        {"byte-order mark alone", "\xEF\xBB\xBF", 0.0f, 0},
        // As an editor shows them: a line feed, a carriage return and line feed, and a
        // carriage return alone each end one line.
        {"lines end at each kind of line end", "1\r2\r\n3\n\n\rx", 6.0f, 6},
        {"lines end at carriage returns alone", "1\r2\r3\r4\r5\r6\r7\r8\r9\rx\r", 45.0f, 10},
        {"invalid text after a long number", "1" + Repeat('0', 3000) + " 1\n-", kInf, 2},

        // Faults that once got past the tests.
        {"rounding up across a power of two", "9007199254740991.9", 0x1p+53f, 0},
        {"rounding up across a power of two, past the x87 powers", "7.8886090522101180e-31", 0x1p-100f, 0},
        // Rounded to double first and then divided, it would give 0x1.8ded9ap+6.
        {"16 digits above 2^53 are not exact", "99.48203659057617", 0x1.8ded9cp+6f, 0},
        {"16 digits above 2^53 are not exact, with an exponent", "9948203659057617e-14", 0x1.8ded9cp+6f, 0},
        // 1.00000001 narrows to 1, and 16777216 + 1 ties to 16777216; in double first, 16777218.
        {"each value narrowed before it is added", "16777216 1.00000001", 16777216.0f, 0},
        {"each value narrowed before it is added, with an exponent", "16777216 1.00000001e0", 16777216.0f, 0},
        {"exponent past 2^32", "1e4294967297", kInf, 0},
        {"exponent past 2^64", "1e18446744073709551626 1e-18446744073709551626", kInf, 0},
        {"control byte glued after an exponent", "1.5e3\x01 2", 1500.0f, 1},
        {"control byte glued after a short decimal", "1.5\x01 2", 1.5f, 1},
        {"plus sign on a long number", "+1234567890123456789012345", 0x1.056e1p+80f, 0},
        {"plus sign on a number only the exact reading tells", "+143635977099804680.0001", 0x1.fe4c2ap+56f, 0},
        {"plus sign on a very long number", "+1" + Repeat('0', 150) + "e-150", 1.0f, 0},
        {"two points in a short decimal", "1.5.12345678", 0x1.9f9adep+0f, 0},
        {"two points in a shorter decimal", "1.5.1234", 0x1.9f9724p+0f, 0},
        // At 64 bits of x87 precision the standard conversion rounds twice here.
        {"long number rounded once at every precision", Repeat('0', 300000) + "7572439400234191e22",
         FloatOfBits(0x7e63dff3), 0},
        // Halfway between two doubles, the lower one halfway between two floats with an
        // even one below: rounded straight to float, at 24 bits, the upper float.
        {"x87 step, midpoint at 10^-3", "8974903516594176500e-3", 0x1.fe2a08p+52f, 0},
        {"x87 step, midpoint at 10^-1", "167100174785576970e-1", 0x1.daed6p+53f, 0},
        {"x87 step, midpoint at 10^1", "14363597709980468e1", 0x1.fe4c28p+56f, 0},
        {"x87 step, midpoint at 10^9", "15910910170e9", 0x1.b99dd0p+63f, 0},
        // Just above such a midpoint, by less than the x87 format can hold: at 64 bits the
        // x87 unit lands on the midpoint, and the tie gives the float below.
        {"x87 step, just above a midpoint at 10^-27", "7712869010134682785e-27", 0x1.09031ep-27f, 0},
        {"x87 step, just above a midpoint at 10^-23", "8832765524857678197e-23", 0x1.72791ap-14f, 0},
        {"x87 step, just above a midpoint at 10^-20", "6786157563328743675e-20", 0x1.15f606p-4f, 0},
        {"x87 step, just above a midpoint at 10^5", "8149010963859810246e5", 0x1.591fc2p+79f, 0},
        {"x87 step, just above a midpoint at 10^10", "8536125570366108933e10", 0x1.13d12ep+96f, 0},
        {"x87 step, just above a midpoint at 10^14", "5166813746769259753e14", 0x1.9796fap+108f, 0},
        {"x87 step, just above a midpoint at 10^19", "6519716931033698473e19", 0x1.886426p+125f, 0},
        // The x87 step loads w as a signed 64-bit integer.
        {"w just below 2^63", "9223372036854775807e-5", 0x1.4f8b58p+46f, 0},
        {"w at 2^63", "9223372036854775808e-5", 0x1.4f8b58p+46f, 0},
        {"w just above 2^63", "9223372036854775809e5", 0x1.86a0p+79f, 0},
        {"w near 2^63, negative", "-9223372036854775807e27", -kInf, 0},
        // More than 19 digits around a midpoint of doubles: the first 19 and their
        // successor fall on either side of it, so only the exact reading tells.
        {"20 digits or more, just above a midpoint", "143635977099804680.0001", 0x1.fe4c2ap+56f, 0},
        {"20 digits or more, just below a midpoint", "143635977099804679.9999", 0x1.fe4c28p+56f, 0},
        {"25 digits, just above a midpoint", "8974903516594176.500000001", 0x1.fe2a0ap+52f, 0},
        {"25 digits, just below a midpoint", "8974903516594176.499999999", 0x1.fe2a08p+52f, 0},
        {"25 digits, just above a midpoint, integer", "1436359770998046800000001e-7", 0x1.fe4c2ap+56f, 0},
        {"20 digits, truncation and successor agree", "12345678901234567890.5", 0x1.56a954p+63f, 0},
        {"20 nines and more", "999999999999999999999.9e-2", 0x1.158e46p+63f, 0},
        // Found by random search: numbers of 16 bytes or more whose nearest double lies
        // within a few units of a point halfway between two floats, where w in double and
        // its scaling, each a unit or so off, would narrow to the float on the other side.
        {"near a float midpoint, 17 digits", "437895.64062500004", 0x1.aba1eap+18f, 0},
        {"near a float midpoint, with an exponent", "53377840625000011e-11", 0x1.04a24ep+19f, 0},
        {"at a float midpoint, 19-digit integer", "3618953324943900591", 0x1.91c8d8p+61f, 0},
        {"near a float midpoint, 22 digits", "-3181.448364257812727374", -0x1.8dae5ap+11f, 0},
        {"near a float midpoint, 21 digits", "7886558586891928064.01", 0x1.b5cabep+62f, 0},
        // Leading zeros counted as significant digits would drop the last two digits here
        // and land on the float below.
        {"leading zeros are no significant digits", "0.00010472869689692789", 0x1.b74396p-14f, 0},
        // Two units or so from such a point: a narrower margin would not see them.
        {"two units from a float midpoint, 22 digits", "258235621375.9999923707", 0x1.e10058p+37f, 0},
        {"two units from a float midpoint, 23 digits", "-3.2078009843826293945313", -0x1.9a9938p+1f, 0},
        // Faults that only the fuzz test, or nothing, once caught.
        {"a control byte among one-digit numbers",
         AmidZeros("1\x01"
                   "2 3 4 5 6 7 8 "),
         1.0f, 1},
        {"a byte of another alphabet among one-digit numbers",
         AmidZeros("1\xE9"
                   "2 3 4 5 6 7 8 "),
         1.0f, 1},
        {"a control byte after an integer", AmidZeros("12\x01 3 "), 12.0f, 1},
        {"a control byte after a long integer", AmidZeros("1234567890123456789\x01 2 "), 0x1.12211p+60f, 1},
        // Past 19 digits the value lies in [w, w + 1) * 10^q; here w alone is below a
        // point halfway between two doubles and w + 1 above it.
        {"one digit past 19, amid zeros", AmidZeros("143635977099804680.01 "), 0x1.fe4c2ap+56f, 0},
        {"one digit past 19", "143635977099804680.01", 0x1.fe4c2ap+56f, 0},
        // A tie between two doubles that the truncated product cannot tell from a value
        // just above it: bits 64 to 136 of the product are all ones.
        {"all ones below the truncated product", "922337251789111232.0", 0x1.99999cp+59f, 0},
        // An exact tie between two doubles, then between two floats: zeros far past the
        // kept digits are no reason to round up.
        {"zeros past the kept digits", "1099511693312.0001220703125" + Repeat('0', 900), 0x1p+40f, 0},
        {"exponent mark at the end of a long number", "1" + Repeat('0', 300000) + "e", 0.0f, 1},
        {"a point after a long number's exponent starts a number", AmidZeros("1.234567890123456e1.5 "), 0x1.9b0fcep+3f,
         0},
        {"a second point in a long number starts a number", AmidZeros("1234567.123456.789 "), 0x1.2d687ep+20f, 0},
        {"zeros only in a long number", AmidZeros("0000000000000000e30 "), 0.0f, 0},
        // Look-alikes of numbers amid runs of the shape they look like, each invalid on
        // its line; the numbers before it are all added, and what of it reads as a number.
        {"decimal comma in a run", AmidRun("123.456789\n", "123,456789\n"), 0x1.de5684p+11f, 31},
        {"slash for a point in a run", Lines("-123.456789\n", 30) + "123/456789\n" + Lines("123.456789\n", 30),
         -0x1.bf9684p+11f, 31},
        {"d for e in a run", AmidRun("1.234560e+05\n", "1.234560d+05\n"), 0x1.c41c0ap+21f, 31},
        {"comma for the exponent's sign in a run", AmidRun("1.234560e+05\n", "1.234560e,05\n"), 0x1.c41cp+21f, 31},
        {"point for the exponent's sign in a run", AmidRun("1.234560e+05\n", "1.234560e.05\n"), 0x1.c41cp+21f, 31},
        // The byte just past the ones a lane of the shape accepts.
        {"colon for the last digit in a run", AmidRun("123.456789\n", "123.45678:\n"), 0x1.de6522p+11f, 31},
        {"slash for the exponent's sign in a run", AmidRun("1.234560e+05\n", "1.234560e/05\n"), 0x1.c41cp+21f, 31},
        {"f for e in a run", AmidRun("1.234560e+05\n", "1.234560f+05\n"), 0x1.c41c0ap+21f, 31},
        {"slash for the point in a run of %e", AmidRun("1.234560e+05\n", "1/234560e+05\n"), 0x1.c41c08p+21f, 31},
        // Numbers of the run's kind but not its shape, which the lanes read after it.
        {"an integer of the fraction's length in a run", AmidRun("123.456789\n", "123456\n"), 0x1.ff2f4cp+16f, 0},
        {"17 bytes in a run", AmidRun("123.456789\n", "1234567890.123456\n"), 0x1.265882p+30f, 0},
        {"an exponent of 64 in a run", AmidRun("1.234560e+05\n", "1.234560e-64\n"), 0x1.c41cp+22f, 0},
        {"comma for the point in a run of %e", AmidRun("1.234560e+05\n", "1,234560e+05\n"), 0x1.c41c08p+21f, 31},
        {"a control byte among the blanks of a run two blanks apart",
         Lines("123.456789  ", 30) + "\x01 " + Lines("123.456789  ", 30), 0x1.cef684p+11f, 1},
        {"decimal comma in a run of %.12f", AmidRun("3.141592653590\n", "3,141592653590\n"), 0x1.84fdcp+6f, 31},
        {"an 11th digit after the point in a run of %.10e", AmidRun("1.2345678901e+05\n", "1.23456789012e+05\n"),
         0x1.cba5d4p+22f, 0},
    };
    return rows;
}

// Writes the bytes as they are, then reads them back in text mode, as the program does.
// Each test has a file of its own: the tests run as parallel processes in one folder,
// and each compiler's build runs them all.
// Reads in the caller's floating-point state `state`, which must come back as it was,
// with no exception flag raised for the caller's next instruction.
template <typename Read>
SumOutcome ReadInState(const caller_floating_point::State& state, Read read)
{
    caller_floating_point::Snapshot before, after;
    SumOutcome outcome{};
    {
        const caller_floating_point::Scoped scoped(state);
        before = caller_floating_point::Take();
        outcome = read();
        after = caller_floating_point::Take();
    }
    EXPECT_EQ(after.x87ControlWord, before.x87ControlWord) << "the caller's x87 control word comes back";
    EXPECT_EQ(X87Flags(after), X87Flags(before)) << "no x87 exception is left raised";
    EXPECT_EQ(after.sseControlWord, before.sseControlWord) << "the caller's SSE control word comes back";
    return outcome;
}

SumOutcome ReadThroughFile(const Row& row, std::size_t blockSize,
                           const caller_floating_point::State& state = caller_floating_point::kStates[2])
{
    const std::string path = std::string("reading_test_") +
                             testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                             std::to_string(GetCurrentProcessId()) + ".txt";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(row.content.data(), static_cast<std::streamsize>(row.content.size()));
    }
    SumOutcome outcome{};
    {
        std::ifstream in(path);
        EXPECT_TRUE(in.is_open());
        std::vector<char> block(blockSize);
        outcome = ReadInState(state, [&] { return SumNumbers(in, block.data(), block.size(), TestedScanLevel()); });
    }
    std::remove(path.c_str());
    return outcome;
}

void ExpectOutcome(const Row& row, const SumOutcome& outcome)
{
    if (row.invalidLine == 0) {
        EXPECT_EQ(outcome.end, SumEnd::EndOfData) << "line " << outcome.invalidLine;
    } else {
        EXPECT_EQ(outcome.end, SumEnd::InvalidText);
        EXPECT_EQ(outcome.invalidLine, row.invalidLine);
    }
    if (std::isnan(row.total))
        EXPECT_TRUE(std::isnan(outcome.total)) << outcome.total;
    else
        EXPECT_EQ(BitsOf(outcome.total), BitsOf(row.total)) << outcome.total << " != " << row.total;
}

// Small blocks put numbers across block boundaries, in both the short and the long way.
const std::size_t kBlockSizes[] = {kMinimumBlockSize, 17, 61, kProgramBlockSize};

// Every row in each floating-point state that the calling thread may have: the sums must
// not depend on it.
TEST(Reading, sums_numbers_by_the_rules)
{
    for (const caller_floating_point::State& state : caller_floating_point::kStates) {
        for (const Row& row : Rows()) {
            for (std::size_t blockSize : kBlockSizes) {
                SCOPED_TRACE(std::string(row.name) + ", block of " + std::to_string(blockSize) + ", " + state.name);
                ExpectOutcome(row, ReadThroughFile(row, blockSize, state));
            }
        }
    }
}

// Each row with `padding` before and after it, in every floating-point state, in blocks
// of each size.
void ExpectEachRowAmid(const std::string& padding, const std::string& amid, const std::vector<std::size_t>& blockSizes)
{
    for (const caller_floating_point::State& state : caller_floating_point::kStates) {
        for (const Row& row : Rows()) {
            if (row.content.rfind("\xEF\xBB\xBF", 0) == 0) continue;  // a mark only at the very start
            std::string content = padding;
            content.append(row.content).append(" ").append(padding);
            const Row padded{row.name, content, row.total, row.invalidLine};
            for (std::size_t blockSize : blockSizes) {
                SCOPED_TRACE(std::string(row.name) + ", amid " + amid + ", block of " + std::to_string(blockSize) +
                             ", " + state.name);
                ExpectOutcome(padded, ReadThroughFile(padded, blockSize, state));
            }
        }
    }
}

// Each row again, amid numbers that add nothing, so that its numbers lie where the fast
// path reads (it needs hundreds of bytes ahead of it); small blocks keep to the exact path.
TEST(Reading, sums_numbers_by_the_rules_amid_other_numbers)
{
    ExpectEachRowAmid(Lines("0 ", 400), "zeros", {61, 1500, kProgramBlockSize});
}

// Each row again, amid zeros of the shapes of mixed files, so that rounds of mixed
// shapes read its numbers or hand them to the lanes (no line end among them).
TEST(Reading, sums_numbers_by_the_rules_amid_zeros_of_mixed_shapes)
{
    ExpectEachRowAmid(Lines("0.0 00\t-0.000 0e+00 0.000000e+00  0.000000000000\t-0.0E-05 000.00000 ", 40),
                      "mixed zeros", {1500, kProgramBlockSize});
}

// One-digit numbers go eight at a time where they can; a batch must not run into the
// numbers that come after its run or past the end of the data. Numbers of three bytes
// before them shift every batch against those edges.
TEST(Reading, one_digit_numbers_up_to_every_edge)
{
    for (int shift = 0; shift < 16; ++shift) {
        const std::string content = Lines("12 ", static_cast<std::size_t>(shift)) + Lines("1 2 ", 400);
        const Row row{"one-digit numbers", content, static_cast<float>(12 * shift + 1200), 0};
        for (std::size_t blockSize = 700; blockSize < 716; ++blockSize) {
            SCOPED_TRACE(std::to_string(shift) + " numbers of three bytes first, block of " +
                         std::to_string(blockSize));
            ExpectOutcome(row, ReadThroughFile(row, blockSize));
        }
        SCOPED_TRACE(std::to_string(shift) + " numbers of three bytes first, program's block");
        ExpectOutcome(row, ReadThroughFile(row, kProgramBlockSize));
    }
}

// Numbers of many forms, some on lines of their own, some in runs of one-digit numbers.
std::string MixedNumbers()
{
    const char* const forms[] = {"-123.456789",
                                 "7",
                                 "0.5",
                                 "+12345678.1234567",
                                 "1e3",
                                 "42",
                                 "-.25",
                                 "3.",
                                 "9 8 7 6 5 4 3 2 1 0 1 2 3 4 5 6",
                                 "123456789012",
                                 "-0",
                                 "0.000000001",
                                 "16777216",
                                 "1.5\r\n2.5",
                                 "2.000000059604644775390625",
                                 "-1.2345678901234567e-05",
                                 "1234567890123456789",
                                 "6.02214076e+23",
                                 "0.00012345678901234567",
                                 "+9.999999999999999e22",
                                 "-0.0e0",
                                 "4.2E-7",
                                 "18014399583223810.0",
                                 "123456789.12345678"};
    const char* const gaps[] = {" ", "\n", "\t", "  ", "\r\n", "                    "};
    std::string text;
    unsigned state = 12345;
    for (int k = 0; k < 900; ++k) {
        state = state * 1103515245u + 12345u;
        text += forms[(state >> 8) % (sizeof forms / sizeof forms[0])];
        text += gaps[(state >> 20) % (sizeof gaps / sizeof gaps[0])];
    }
    return text;
}

// Numbers of one shape, `count` of them, their signs and digits varied by a simple
// sequence: `Format` gives the text of the k-th.
template <typename Format>
std::string RunOf(int count, Format format)
{
    std::string text;
    unsigned state = 777;
    for (int k = 0; k < count; ++k) {
        state = state * 1103515245u + 12345u;
        text += format(state >> 8) + "\n";
    }
    return text;
}

std::string Printed(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Numbers of many forms, and runs of one shape, the last one broken now and then by two
// blanks; their totals are left to be found.
std::vector<Row> MixedAndShapedNumbers()
{
    const auto signed_ = [](unsigned r) { return (r & 1) != 0 ? -1.0 : 1.0; };
    return {
        {"mixed numbers", MixedNumbers(), 0.0f, 0},
        {"a run of %.6f", RunOf(300, [&](unsigned r) { return Printed("%.6f", signed_(r) * (r % 100000) / 97.0); }),
         0.0f, 0},
        {"a run of %e", RunOf(300, [&](unsigned r) { return Printed("%e", signed_(r) * (r % 100000) * 1e-3); }), 0.0f,
         0},
        {"a run of integers", RunOf(300, [&](unsigned r) { return Printed("%.0f", signed_(r) * (r % 1000000)); }), 0.0f,
         0},
        // A run too short to go on with, that hands back past blanks reaching the block's end.
        {"a short run, then blanks past the block", Lines("1.5 ", 12) + Repeat(' ', 9000) + "1\n", 0.0f, 0},
        {"a short run two blanks apart, then blanks past the block", Lines("1.5  ", 12) + Repeat(' ', 9000) + "1\n",
         0.0f, 0},
        {"a run of %12.6f, aligned",
         RunOf(300, [&](unsigned r) { return Printed("%12.6f", signed_(r) * (r % 100000) / 97.0); }), 0.0f, 0},
        {"columns of %10.3f",
         RunOf(100,
               [&](unsigned r) {
                   return Printed("%10.3f", signed_(r) * (r % 10007)) + Printed("%10.3f", (r % 997) / 7.0) +
                          Printed("%10.3f", signed_(r >> 1) * (r % 99991) / 3.0);
               }),
         0.0f, 0},
        {"a run of %.12f", RunOf(300, [&](unsigned r) { return Printed("%.12f", signed_(r) * (r % 100000) / 997.0); }),
         0.0f, 0},
        {"a run of %.10e", RunOf(300, [&](unsigned r) { return Printed("%.10e", signed_(r) * (r % 100000) * 1e-3); }),
         0.0f, 0},
        // A long number right at the start, which reads back from its end up to 32 bytes.
        {"a long number first", "1.23456789e-1234 2" + Lines(" 0", 48), 0.0f, 0},
        {"a run of %.2e broken by two blanks",
         RunOf(300, [&](unsigned r) { return Printed(r % 7 == 0 ? "%.2e\n" : "%.2e", signed_(r) * (r % 1000)); }), 0.0f,
         0},
        // For the rounds of mixed shapes: a shape of its own for each number.
        {"shapes changing every number",
         RunOf(300,
               [&](unsigned r) {
                   static const char* const formats[] = {"%.0f", "%.3f",  "%.9f", "%.13f",
                                                         "%e",   "%.10e", "%.1e", "%.6f"};
                   return Printed(formats[r % 8], signed_(r >> 3) * (r % 100003) * 1e-4);
               }),
         0.0f, 0},
    };
}

// Runs of one shape that reach the block's end at every offset too.
TEST(Reading, fast_and_exact_paths_agree_at_every_block_split)
{
    for (const Row& row : MixedAndShapedNumbers()) {
        // A block of 61 bytes is too short for the fast path: this is the exact reading.
        const SumOutcome exact = ReadThroughFile(row, 61);
        ASSERT_EQ(exact.end, SumEnd::EndOfData) << row.name;
        const Row expected{row.name, row.content, exact.total, 0};
        // Blocks of 600 to 663 bytes end at every offset within the numbers around them.
        for (std::size_t blockSize = 600; blockSize < 664; ++blockSize) {
            SCOPED_TRACE(std::string(row.name) + ", block of " + std::to_string(blockSize));
            ExpectOutcome(expected, ReadThroughFile(row, blockSize));
        }
        SCOPED_TRACE(std::string(row.name) + ", program's block");
        ExpectOutcome(expected, ReadThroughFile(row, kProgramBlockSize));
    }
}

// Line ends split by block edges, read without the text mode that would turn each carriage
// return and line feed into a line feed.
TEST(Reading, counts_line_ends_across_block_edges)
{
    const struct {
        const char* name;
        std::string text;
        unsigned long long line;
    } rows[] = {
        {"carriage return and line feed", Lines("1\r\n", 40) + "x", 41},
        {"carriage return alone", Lines("1\r", 40) + "x", 41},
        {"line feed", Lines("1\n", 40) + "x", 41},
        {"all three", Lines("1\r\n22\r333\n", 20) + "x", 61},
        {"two carriage returns, then a line feed", Lines("1\r\r\n", 20) + "x", 41},
    };
    for (const auto& row : rows) {
        for (std::size_t blockSize = kMinimumBlockSize; blockSize < 64; ++blockSize) {
            SCOPED_TRACE(std::string(row.name) + ", block of " + std::to_string(blockSize));
            std::istringstream in(row.text);
            std::vector<char> block(blockSize);
            const SumOutcome outcome = SumNumbers(in, block.data(), block.size(), TestedScanLevel());
            EXPECT_EQ(outcome.end, SumEnd::InvalidText);
            EXPECT_EQ(outcome.invalidLine, row.line);
        }
    }
}

// A block with no-access pages right before and after it: a read outside the block faults
// at once, where otherwise it would go unseen without a sanitizer.
class GuardedBlock {
public:
    explicit GuardedBlock(std::size_t pages)
        : page_(PageSize()),
          base_(static_cast<char*>(VirtualAlloc(nullptr, (pages + 2) * page_, MEM_RESERVE, PAGE_NOACCESS)))
    {
        if (base_ != nullptr && VirtualAlloc(base_ + page_, pages * page_, MEM_COMMIT, PAGE_READWRITE) != nullptr)
            size_ = pages * page_;
    }
    GuardedBlock(const GuardedBlock&) = delete;
    GuardedBlock& operator=(const GuardedBlock&) = delete;
    GuardedBlock(GuardedBlock&&) = delete;
    GuardedBlock& operator=(GuardedBlock&&) = delete;
    ~GuardedBlock()
    {
        if (base_ != nullptr) VirtualFree(base_, 0, MEM_RELEASE);
    }
    char* data() const { return base_ + page_; }
    std::size_t size() const { return size_; }

private:
    static std::size_t PageSize()
    {
        SYSTEM_INFO system{};
        GetSystemInfo(&system);
        return system.dwPageSize;
    }

    std::size_t page_ = 0;
    char* base_ = nullptr;
    std::size_t size_ = 0;
};

TEST(Reading, reads_nothing_outside_its_block)
{
    for (const Row& row : MixedAndShapedNumbers())
        for (const std::size_t pages : {std::size_t{1}, std::size_t{2}}) {
            GuardedBlock block(pages);
            ASSERT_NE(block.size(), 0u);
            // Shifted by up to 64 bytes, the numbers meet both ends of the block at every offset.
            for (std::size_t shift = 0; shift < 64; ++shift) {
                SCOPED_TRACE(std::string(row.name) + ", " + std::to_string(pages) + " page(s), shifted by " +
                             std::to_string(shift));
                const std::string text = std::string(shift, ' ') + row.content;
                std::istringstream guarded(text);
                const SumOutcome got = SumNumbers(guarded, block.data(), block.size(), TestedScanLevel());
                std::istringstream plain(text);
                std::vector<char> open(block.size());
                const SumOutcome expected = SumNumbers(plain, open.data(), open.size(), TestedScanLevel());
                EXPECT_EQ(got.end, SumEnd::EndOfData);
                EXPECT_EQ(BitsOf(got.total), BitsOf(expected.total));
            }
        }
}

TEST(Reading, number_across_many_blocks)
{
    // 0.000...0001 with its exponent: far longer than any block, on a second line.
    const Row row{"long number", "1\n0." + Repeat('0', 100000) + "1e100001 x", 2.0f, 2};
    for (std::size_t blockSize : kBlockSizes) {
        SCOPED_TRACE(blockSize);
        ExpectOutcome(row, ReadThroughFile(row, blockSize));
    }
}

// "0.", a billion zeros and "1e1000000005", made as it is read: 10^(1000000005 - 1000000001).
class BillionZeros : public std::streambuf {
public:
    BillionZeros() : zeros_(kChunk, '0') {}

protected:
    int_type underflow() override
    {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (part_ == 0) {
            Deliver(head_, sizeof head_ - 1);
        } else if (zerosLeft_ > 0) {
            const std::size_t n = std::min(zerosLeft_, kChunk);
            zerosLeft_ -= n;
            Deliver(zeros_.data(), n);
            return traits_type::to_int_type(*gptr());
        } else if (part_ == 1) {
            Deliver(tail_, sizeof tail_ - 1);
        } else {
            return traits_type::eof();
        }
        ++part_;
        return traits_type::to_int_type(*gptr());
    }

private:
    void Deliver(char* from, std::size_t n) { setg(from, from, from + n); }

    static constexpr std::size_t kChunk = 1 << 20;
    char head_[3] = "0.";
    char tail_[13] = "1e1000000005";
    std::vector<char> zeros_;
    std::size_t zerosLeft_ = 1000000000;
    int part_ = 0;
};

// The written exponent and the count of digits are combined before any limit applies:
// an exponent capped at 10^9 on its own would make this 0.1.
TEST(Reading, exponent_and_digit_count_combine_before_any_cap)
{
    BillionZeros generated;
    std::istream in(&generated);
    std::vector<char> block(kProgramBlockSize);
    const SumOutcome outcome = SumNumbers(in, block.data(), block.size(), TestedScanLevel());
    EXPECT_EQ(outcome.end, SumEnd::EndOfData);
    EXPECT_EQ(outcome.total, 10000.0f);
}

// A file whose device fails once `failAfter` bytes have been delivered, as a dropped network
// share or a pulled drive does: it delivers in chunks, as the system does, and throws when
// the device fails, as the file stream's buffer does (the stream then turns bad, or
// passes the exception on when asked to).
class FailingFile : public std::streambuf {
public:
    FailingFile(std::string text, std::size_t failAfter) : text_(std::move(text)), failAfter_(failAfter) {}

protected:
    std::streamsize xsgetn(char* s, std::streamsize n) override
    {
        std::streamsize delivered = 0;
        while (delivered < n) {
            if (at_ >= failAfter_) throw std::ios_base::failure("device error");
            if (at_ == text_.size()) return delivered;  // the end of the data
            const std::size_t chunk =
                std::min({kChunk, static_cast<std::size_t>(n - delivered), text_.size() - at_, failAfter_ - at_});
            std::memcpy(s + delivered, text_.data() + at_, chunk);
            at_ += chunk;
            delivered += static_cast<std::streamsize>(chunk);
        }
        return delivered;
    }

private:
    static constexpr std::size_t kChunk = 4096;
    std::string text_;
    std::size_t failAfter_;
    std::size_t at_ = 0;
};

SumOutcome ReadFailingFile(const std::string& text, std::size_t failAfter, std::size_t blockSize, bool throwWhenBad)
{
    FailingFile file(text, failAfter);
    std::istream in(&file);
    if (throwWhenBad) in.exceptions(std::ios::badbit);
    std::vector<char> block(blockSize);
    // In a state other than the reader's own, which it must give back on this way out too.
    return ReadInState(caller_floating_point::kStates[3],
                       [&] { return SumNumbers(in, block.data(), block.size(), TestedScanLevel()); });
}

TEST(Reading, read_error_is_reported_not_summed)
{
    const struct {
        const char* name;
        std::string text;
        std::vector<std::size_t> failAfter;
    } rows[] = {
        {"short file", "5\n", {0, 1, 2}},
        {"many small numbers", Lines("1\n", 20000), {0, 1, 15, 16, 17, 4095, 4096, 4097, 39999, 40000}},
        // The failure cuts the number in two, wherever the blocks fall.
        {"number after long white space",
         std::string(262139, ' ') + "123456789",
         {262139, 262140, 262143, 262147, 262148}},
        {"long numbers", Lines("-1234567.1234567e-3 ", 3000), {0, 20, 4096, 50000, 59999, 60000}},
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "1 2",
         {1, 2, 3}},
        // The first block ends in "1e", a number cut short by the failure, not invalid text.
        {"exponent mark cut short by the failure", std::string(262141, ' ') + "1e5\n", {262143}},
    };
    for (const auto& row : rows) {
        for (const std::size_t failAfter : row.failAfter) {
            for (const std::size_t blockSize :
                 {kMinimumBlockSize, std::size_t{61}, std::size_t{4096}, kProgramBlockSize}) {
                for (const bool throwWhenBad : {false, true}) {
                    SCOPED_TRACE(std::string(row.name) + ", failing after " + std::to_string(failAfter) +
                                 " bytes, block of " + std::to_string(blockSize) +
                                 (throwWhenBad ? ", stream throwing when bad" : ""));
                    EXPECT_EQ(ReadFailingFile(row.text, failAfter, blockSize, throwWhenBad).end, SumEnd::ReadError);
                }
            }
        }
        // The same file whose device never fails, to show that the fault is what is seen.
        SCOPED_TRACE(std::string(row.name) + ", no failure");
        EXPECT_EQ(ReadFailingFile(row.text, row.text.size() + 1, kMinimumBlockSize, false).end, SumEnd::EndOfData);
    }
}

TEST(Reading, invalid_text_before_a_read_error_is_named)
{
    // The first blocks are read before the device fails; they hold the invalid text.
    const SumOutcome outcome = ReadFailingFile("1\n2 x\n" + Lines("3\n", 100), 100, kMinimumBlockSize, false);
    EXPECT_EQ(outcome.end, SumEnd::InvalidText);
    EXPECT_EQ(outcome.invalidLine, 2u);
}

}  // namespace
