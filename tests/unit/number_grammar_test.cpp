// The reader has four readings of a number's text: the exact path's within a block
// (exact_number::ReadInBlock), the one character by character across blocks
// (exact_number::Feed), the fast path's lanes and its rounds of mixed shapes. On every
// text of up to six characters from an alphabet of the bytes that matter, they must agree
// on whether it is a number, where it ends, and its value.
#include <algorithm>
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

using exact_number::Scan;
using test_numbers::BitsOf;

constexpr char kAlphabet[] = "05.e+- x";
constexpr int kLongest = 6;

void CheckText(const std::string& text, std::string& failure)
{
    // Within a block: the text, then the block's sentinel.
    const std::string inBlock = text + '\0';
    const char* const begin = inBlock.data();
    const char* const end = begin + text.size();
    const exact_number::Token token = exact_number::ReadInBlock(begin, end, true);
    // Character by character, the data ending where the text does.
    exact_number::LongNumber n;
    const char* p = begin;
    Scan fed = exact_number::Feed(n, p, end);
    if (fed == Scan::NeedMore) fed = exact_number::CanEndHere(n) ? Scan::Complete : Scan::Invalid;
    if (fed != token.scan ||
        (fed == Scan::Complete && (p != token.end || BitsOf(exact_number::ValueOf(n)) != BitsOf(token.value)))) {
        failure = "character by character, \"" + text + "\" reads otherwise than within a block";
        return;
    }
    // The lanes, where one takes it: the same number, the same value.
    if (text.empty() || IsWhiteSpace(text[0])) return;
    const PaddedText padded(text + " ");
    const char* const start = padded.start();
    const char* pos = start;
    __m128 total = _mm_set_ss(-0.0f);
    const number_scan::Lane lane = TestedScanLevel().takeNumber(pos, start + text.size() + 1, total);
    if (lane == number_scan::Lane::Declined) return;
    // The number the exact path read ends where the lane found white space, and the next
    // one starts after all of it.
    const char* next = start + (token.end - begin);
    const bool endsAtBlank = IsWhiteSpace(*next);
    while (IsWhiteSpace(*next)) ++next;
    if (token.scan != Scan::Complete || !endsAtBlank || pos != next ||
        BitsOf(_mm_cvtss_f32(total)) != BitsOf(-0.0f + token.value))
        failure = "a lane reads \"" + text + "\" otherwise than the exact path";
}

// A round of mixed shapes on the text twice, blank after each: each number it takes is
// the whole text, as the exact path reads it.
void CheckRound(const std::string& text, std::string& failure)
{
    if (text.empty() || std::any_of(text.begin(), text.end(), IsWhiteSpace)) return;
    const std::string inBlock = text + '\0';
    const exact_number::Token token = exact_number::ReadInBlock(inBlock.data(), inBlock.data() + text.size(), true);
    const PaddedText padded(text + " " + text + " ");
    const char* const start = padded.start();
    const char* pos = start;
    __m128 total = _mm_set_ss(-0.0f);
    const unsigned taken = TestedScanLevel().takeRound(pos, total);
    if (taken == 0) return;
    const bool whole = token.scan == Scan::Complete && token.end == inBlock.data() + text.size();
    const float expected = taken == 2 ? -0.0f + token.value + token.value : -0.0f + token.value;
    if (!whole || pos != start + taken * (text.size() + 1) || BitsOf(_mm_cvtss_f32(total)) != BitsOf(expected))
        failure = "a round reads \"" + text + "\" otherwise than the exact path";
}

TEST(NumberGrammar, every_reading_agrees_on_each_short_text)
{
    const FloatingPointForReading reading;
    std::string failure;
    std::string text;
    // Every text of the alphabet, by length, as an odometer.
    std::vector<int> digits;
    for (int length = 0; length <= kLongest && failure.empty(); ++length) {
        digits.assign(static_cast<std::size_t>(length), 0);
        for (;;) {
            text.clear();
            for (const int d : digits) text += kAlphabet[d];
            CheckText(text, failure);
            if (failure.empty()) CheckRound(text, failure);
            if (!failure.empty()) break;
            int i = length - 1;
            while (i >= 0 && ++digits[static_cast<std::size_t>(i)] == static_cast<int>(sizeof kAlphabet) - 1)
                digits[static_cast<std::size_t>(i--)] = 0;
            if (i < 0) break;
        }
    }
    EXPECT_EQ(failure, "");
}

}  // namespace
