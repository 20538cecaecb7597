// White space has one definition; every other test of it in the reader is held to it,
// byte for byte.
#include <cctype>
#include <string>

#include <emmintrin.h>

#include <gtest/gtest.h>

#include "exact_number.h"
#include "scan_bytes.h"
#include "white_space.h"

namespace {

TEST(WhiteSpace, every_test_of_it_agrees_with_the_one_definition)
{
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        const bool blank = IsWhiteSpace(c);
        SCOPED_TRACE("byte " + std::to_string(b));
        EXPECT_EQ(blank, std::isspace(b) != 0) << "the C library's classification in the C locale";
        EXPECT_EQ(blank, exact_number::ClassOf(c) == exact_number::kBlank) << "the exact path's table";
        for (int lane = 0; lane < 16; ++lane) {
            char bytes[16];
            for (char& other : bytes) other = 'x';
            bytes[lane] = c;
            const __m128i loaded = scan_bytes::Load(bytes);
            EXPECT_EQ(scan_bytes::BlankBits(loaded), blank ? 1u << lane : 0u) << "lane " << lane;
            // Where a number ends, the lanes look for white space after it.
            if (blank) {
                EXPECT_EQ(scan_bytes::EndBits(loaded), 1u << lane) << "lane " << lane;
            }
        }
    }
}

}  // namespace
