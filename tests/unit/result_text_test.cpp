// The worker's result texts, byte for byte in code page 1252.
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "result_text.h"

namespace {

TEST(ResultText, formats_the_sum)
{
    constexpr float kMax = std::numeric_limits<float>::max();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // Six decimals hide what lies below them: 0.3f, stored as about 0.300000012, gives 0.300000,
    // and the smallest denormal, about 1.4e-45, gives 0.000000. The NaN row expects no sign.
    const struct {
        float total;
        const char* text;
    } rows[] = {
        {6.0f, "A soma \xE9: 6.000000"},
        {0.0f, "A soma \xE9: 0.000000"},
        {-1.5f, "A soma \xE9: -1.500000"},
        {0.3f, "A soma \xE9: 0.300000"},
        {16777216.0f, "A soma \xE9: 16777216.000000"},
        {std::numeric_limits<float>::denorm_min(), "A soma \xE9: 0.000000"},
        {-kMax, "A soma \xE9: -340282346638528859811704183484516925440.000000"},
        {kInf, "A soma \xE9: inf"},
        {-kInf, "A soma \xE9: -inf"},
        {kInf - kInf, "A soma \xE9: nan"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        char buffer[kMessageBufferSize];
        FormatSum(buffer, sizeof buffer, row.total);
        // The std::string makes this compare characters; two char pointers would be compared by
        // address.
        EXPECT_EQ(std::string(buffer), row.text);
    }
}

TEST(ResultText, longest_sum_fits_with_room_to_spare)
{
    char buffer[kMessageBufferSize];
    FormatSum(buffer, sizeof buffer, -std::numeric_limits<float>::max());
    // 10 characters of label, the minus sign, 39 digits, the point and 6 decimals make 57, the
    // terminator not counted.
    EXPECT_EQ(std::string(buffer).size(), 57u);
}

TEST(ResultText, names_the_line_of_invalid_content)
{
    // 4294967297 is 2^32 + 1, so a line number cut to 32 bits would print as 1. Each \x escape
    // ends at the first character that is no hex digit, here m or l.
    const struct {
        unsigned long long line;
        const char* text;
    } rows[] = {
        {1, "O arquivo cont\xE9m um valor inv\xE1lido na linha 1"},
        {4294967297ull, "O arquivo cont\xE9m um valor inv\xE1lido na linha 4294967297"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        char buffer[kMessageBufferSize];
        FormatInvalidLine(buffer, sizeof buffer, row.line);
        EXPECT_EQ(std::string(buffer), row.text);
    }
}

}  // namespace
