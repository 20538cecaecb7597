// SSE2 helpers of the scanner: bytes classified sixteen at a time, masks of lanes, and
// digit lanes turned into values.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace scan_bytes {

inline __m128i Load(const void* at) { return _mm_loadu_si128(static_cast<const __m128i*>(at)); }

// A bit per byte, from each byte's top bit.
inline unsigned Mask(__m128i bytes) { return static_cast<unsigned>(_mm_movemask_epi8(bytes)); }

// The masks of 32 bytes, low then high, as one.
inline unsigned JoinMasks(__m128i low, __m128i high) { return Mask(low) | Mask(high) << 16; }

inline unsigned LowestBit(unsigned bits) { return static_cast<unsigned>(__builtin_ctz(bits)); }

// 0xFF in the bytes of `values` (bytes less '0') that are digits: unsigned, at most 9.
inline __m128i DigitBytes(__m128i values) { return _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values); }

// A bit per byte below '!' or from 0x80 on (a signed compare): white space, the other
// control bytes and the bytes of other alphabets, where a number of ours ends.
inline unsigned EndBits(__m128i bytes) { return Mask(_mm_cmpgt_epi8(_mm_set1_epi8('!'), bytes)); }

// A bit per byte of white space (white_space.h), sixteen bytes at once.
inline unsigned BlankBits(__m128i bytes)
{
    const __m128i control = _mm_sub_epi8(bytes, _mm_set1_epi8('\t'));
    const __m128i isControl = _mm_cmpeq_epi8(_mm_min_epu8(control, _mm_set1_epi8('\r' - '\t')), control);
    return Mask(_mm_or_si128(isControl, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '))));
}

// Both compares, then one "or": a branch here would guess wrong on every other number
// of a file whose signs or exponent signs vary.
inline bool IsSign(char c) { return (c == '-') | (c == '+'); }

// 32 zeros, 32 0xFF, 32 zeros, from which masks of the first or last lanes are loaded.
struct OnesBetweenZeros {
    alignas(32) unsigned char byte[96];
};

constexpr OnesBetweenZeros MakeOnesBetweenZeros()
{
    OnesBetweenZeros t{};
    for (int i = 32; i < 64; ++i) t.byte[i] = 0xFF;
    return t;
}

inline constexpr OnesBetweenZeros kOnesBetweenZeros = MakeOnesBetweenZeros();

// 32 bytes whose first n (0 to 32) are 0xFF, the others 0.
inline const unsigned char* FirstLanes(unsigned n) { return kOnesBetweenZeros.byte + 64 - n; }

// `width` (16 or 32) bytes whose last n (0 to width) are 0xFF, the others 0. For an n past
// width, up to 64, the bytes still lie in the table (a number too long for its
// lanes, which its caller then rejects by its length).
inline const unsigned char* LastLanes(unsigned width, unsigned n) { return kOnesBetweenZeros.byte + 32 - width + n; }

// Of the 32 bytes `low` and `high`, the first from byte `from` (0 to 31) on that is no
// white space, or byte `latest` where that comes sooner or there is none.
inline unsigned FirstNonBlank(__m128i low, __m128i high, unsigned from, unsigned latest)
{
    return LowestBit((~(BlankBits(low) | BlankBits(high) << 16) & ~0u << from) | 1u << latest);
}

// The lanes of `a` where `mask` is set, those of `b` elsewhere.
inline __m128i Select(__m128i mask, __m128i a, __m128i b)
{
    return _mm_xor_si128(b, _mm_and_si128(mask, _mm_xor_si128(a, b)));
}

// Lanes 0 to `upTo` take the byte of the lane before them (lane 0 a zero), the others
// keep theirs: the digits before a point at lane `upTo` close its gap.
inline __m128i CloseGap(__m128i lanes, unsigned upTo)
{
    const __m128i before = Load(FirstLanes(upTo + 1));
    return _mm_or_si128(_mm_and_si128(before, _mm_slli_si128(lanes, 1)), _mm_andnot_si128(before, lanes));
}

// The two 8-digit values of 16 digit lanes: lane 0 the first, lane 1 the second.
inline __m128i EightDigitValues(__m128i digits)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i pairs0 = _mm_madd_epi16(_mm_unpacklo_epi8(digits, zero), _mm_set1_epi32(0x0001000A));
    const __m128i pairs1 = _mm_madd_epi16(_mm_unpackhi_epi8(digits, zero), _mm_set1_epi32(0x0001000A));
    const __m128i fours = _mm_madd_epi16(_mm_packs_epi32(pairs0, pairs1), _mm_set1_epi32(0x00010064));
    return _mm_madd_epi16(_mm_packs_epi32(fours, zero), _mm_set1_epi32(0x00012710));
}

// Pairs of lanes (10, 1), then (100, 1), then (10000, 1): lanes 8 to 31 of two registers
// of digit lanes to three 8-digit values, in lanes 0 to 2 (lanes 0 to 7 are left out:
// the callers' are zero).
inline __m128i EightDigitValues(__m128i digits, __m128i moreDigits)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i tens = _mm_set1_epi32(0x0001000A);
    const __m128i pairs1 = _mm_madd_epi16(_mm_unpackhi_epi8(digits, zero), tens);
    const __m128i pairs2 = _mm_madd_epi16(_mm_unpacklo_epi8(moreDigits, zero), tens);
    const __m128i pairs3 = _mm_madd_epi16(_mm_unpackhi_epi8(moreDigits, zero), tens);
    const __m128i hundreds = _mm_set1_epi32(0x00010064);
    const __m128i fours0 = _mm_madd_epi16(_mm_packs_epi32(pairs1, pairs2), hundreds);
    const __m128i fours1 = _mm_madd_epi16(_mm_packs_epi32(pairs3, pairs3), hundreds);
    return _mm_madd_epi16(_mm_packs_epi32(fours0, fours1), _mm_set1_epi32(0x00012710));
}

// The first two 8-digit values as one: v1 * 10^8 + v2.
inline std::uint64_t WordOf(__m128i eights)
{
    return std::uint64_t{static_cast<std::uint32_t>(_mm_cvtsi128_si32(eights))} * 100000000u +
           static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(eights, 4)));
}

// The first three as one: v1 * 10^16 + v2 * 10^8 + v3.
inline std::uint64_t WordOfThree(__m128i eights)
{
    return std::uint64_t{static_cast<std::uint32_t>(_mm_cvtsi128_si32(eights))} * 10000000000000000u +
           WordOf(_mm_srli_si128(eights, 4));
}

// The first two 8-digit values in double: v1 * 10^8 + v2, exact below 2^53.
inline double DoubleOf(__m128i eights)
{
    const __m128d parts = _mm_cvtepi32_pd(eights);
    return _mm_cvtsd_f64(parts) * 1e8 + _mm_cvtsd_f64(_mm_unpackhi_pd(parts, parts));
}

}  // namespace scan_bytes
