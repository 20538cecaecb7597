// Byte tests shared by the reader's two SSE2 fast paths (short_decimal.h and
// decimal_scan.h): white space of the C locale, digits, the lowest set bit, signs.
#pragma once

#include <emmintrin.h>

namespace sse2_bytes {

inline unsigned LowestBit(unsigned bits) { return static_cast<unsigned>(__builtin_ctz(bits)); }

// White space of the C locale: tab to carriage return, and space.
inline bool IsBlank(char c) { return c == ' ' || static_cast<unsigned char>(c - '\t') <= '\r' - '\t'; }

inline const char* SkipBlanks(const char* p)
{
    while (IsBlank(*p)) ++p;  // the block's sentinel is no white space
    return p;
}

inline __m128i Load(const void* at) { return _mm_loadu_si128(static_cast<const __m128i*>(at)); }

// 0xFF in the bytes of `values` (bytes less '0') that are digits: unsigned, at most 9.
inline __m128i DigitBytes(__m128i values) { return _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values); }

// The same as a bit per byte.
inline unsigned DigitBits(__m128i values) { return static_cast<unsigned>(_mm_movemask_epi8(DigitBytes(values))); }

// A sign goes on by a multiplication by +1 or -1, which is exact: kSigns[negative].
inline constexpr double kSigns[2] = {1.0, -1.0};

}  // namespace sse2_bytes
