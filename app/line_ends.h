// Lines as an editor shows them: a line feed, a carriage return followed by a line feed,
// and a carriage return alone each end one line. The reader counts them as it leaves a
// block, not on its way through the numbers.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace line_ends {

struct LineEnds {
    unsigned long long count = 0;
    bool afterCarriageReturn = false;  // the last byte counted was a carriage return
};

namespace detail {

// Bytes equal to `a`, and to `b`, in [from, to), 32 at a time: byte counters, each
// counting up to two a round for up to 127 rounds, then their sums.
inline void CountTwoBytes(const char* from, const char* to, char a, char b, unsigned long long& countA,
                          unsigned long long& countB)
{
    const __m128i byteA = _mm_set1_epi8(a);
    const __m128i byteB = _mm_set1_epi8(b);
    const auto sum = [](__m128i counters) {
        const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
        return static_cast<unsigned>(_mm_cvtsi128_si32(sums)) +
               static_cast<unsigned>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    };
    for (auto chunks = static_cast<std::size_t>(to - from) / 32; chunks != 0;) {
        const std::size_t rounds = chunks < 127 ? chunks : 127;
        chunks -= rounds;
        __m128i countersA = _mm_setzero_si128();
        __m128i countersB = _mm_setzero_si128();
        for (const char* const last = from + 32 * rounds; from != last; from += 32) {
            const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
            const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
            countersA = _mm_sub_epi8(countersA, _mm_add_epi8(_mm_cmpeq_epi8(low, byteA), _mm_cmpeq_epi8(high, byteA)));
            countersB = _mm_sub_epi8(countersB, _mm_add_epi8(_mm_cmpeq_epi8(low, byteB), _mm_cmpeq_epi8(high, byteB)));
        }
        countA += sum(countersA);
        countB += sum(countersB);
    }
    for (; from < to; ++from) {
        countA += *from == a;
        countB += *from == b;
    }
}

// Carriage returns in [from, to) followed by a line feed; reads the byte at `to`.
inline unsigned long long CountPairs(const char* from, const char* to)
{
    unsigned long long count = 0;
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i lineFeed = _mm_set1_epi8('\n');
    for (; to - from >= 16; from += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 1));
        const auto pairs = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, carriageReturn), _mm_cmpeq_epi8(next, lineFeed))));
        count += static_cast<unsigned>(__builtin_popcount(pairs));
    }
    for (; from < to; ++from) count += from[0] == '\r' && from[1] == '\n';
    return count;
}

}  // namespace detail

// Adds the line ends of [from, to) to `ends`, which holds those before `from`. A carriage
// return and a line feed are one line end also when `from` or `to` lies between them.
inline void CountLineEnds(const char* from, const char* to, LineEnds& ends)
{
    if (from == to) return;
    unsigned long long lineFeeds = 0, carriageReturns = 0;
    detail::CountTwoBytes(from, to, '\n', '\r', lineFeeds, carriageReturns);
    // A line feed right after a carriage return ends no line of its own. In text mode the
    // stream turns those pairs into line feeds, so a file rarely has a carriage return.
    if (ends.afterCarriageReturn && *from == '\n') --lineFeeds;
    if (carriageReturns != 0) lineFeeds -= detail::CountPairs(from, to - 1);
    ends.count += lineFeeds + carriageReturns;
    ends.afterCarriageReturn = to[-1] == '\r';
}

}  // namespace line_ends
