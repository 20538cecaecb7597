// The powers of five that the product method of decimal_to_double.cpp multiplies by,
// worked out by the compiler rather than typed in.
//
// For each decimal exponent q in [kLeastPower, kGreatestPower] the table holds the 128
// most significant bits of 5^q, rounded down: the integer T with 2^127 <= T < 2^128 and
// T <= 5^q * 2^(127 - e) < T + 1, where e = floor(log2(5^q)). Rounded down for every q,
// positive or negative, so that one bound of the error serves both.
#pragma once

#include <cstdint>

namespace powers_of_five {

constexpr int kLeastPower = -342;    // below it, w * 10^q <= (2^64 - 1) * 10^-343: under half the least double
constexpr int kGreatestPower = 308;  // 10^309 is above the largest double, whatever the digits

struct Power {
    std::uint64_t high;
    std::uint64_t low;
};

// floor(log2(5^q)), as the table's normalisation has it: by an integer approximation of
// log2(5) that the table's own construction checks for every q it holds.
// (152170 / 2^16 is log2(5) to within 2e-6; the shift rounds towards minus infinity.)
constexpr int BinaryExponent(int q) { return q * 152170 >> 16; }

namespace detail {

// A natural number of up to kWords 32-bit words, least significant first: enough for
// 2^(127 + bits of 5^342), the largest number the construction meets.
constexpr int kWords = 32;

struct Big {
    std::uint32_t word[kWords] = {};
};

constexpr int BitLength(const Big& n)
{
    for (int i = kWords - 1; i >= 0; --i)
        if (n.word[i] != 0) return i * 32 + 32 - __builtin_clz(n.word[i]);
    return 0;
}

// The 32 bits of n from bit `at` up; bits below bit 0 read as zero.
constexpr std::uint32_t Word(const Big& n, int at)
{
    if (at <= -32) return 0;
    if (at < 0) return n.word[0] << -at;
    const int index = at / 32, shift = at % 32;
    std::uint32_t w = n.word[index] >> shift;
    if (shift != 0 && index + 1 < kWords) w |= n.word[index + 1] << (32 - shift);
    return w;
}

// The 128 bits of n from bit `top` down.
constexpr Power Top128(const Big& n, int top)
{
    const int low = top - 127;
    return {std::uint64_t{Word(n, low + 96)} << 32 | Word(n, low + 64),
            std::uint64_t{Word(n, low + 32)} << 32 | Word(n, low)};
}

constexpr void MultiplyBy5(Big& n)
{
    std::uint64_t carry = 0;
    for (std::uint32_t& word : n.word) {
        const std::uint64_t v = std::uint64_t{word} * 5 + carry;
        word = static_cast<std::uint32_t>(v);
        carry = v >> 32;
    }
}

// floor(n / 5): taken again and again from 2^K, it gives floor(2^K / 5^k) exactly.
constexpr void DivideBy5(Big& n)
{
    std::uint64_t rest = 0;
    for (int i = kWords - 1; i >= 0; --i) {
        const std::uint64_t v = rest << 32 | n.word[i];
        n.word[i] = static_cast<std::uint32_t>(v / 5);
        rest = v % 5;
    }
}

constexpr int kCount = kGreatestPower - kLeastPower + 1;

struct Table {
    Power of[kCount];
    bool exponentsAgree = true;  // BinaryExponent(q) is floor(log2(5^q)) for every q
};

constexpr Table Make()
{
    Table t{};
    // q >= 0: 5^q itself, its top 128 bits.
    Big power{};
    power.word[0] = 1;
    for (int q = 0; q <= kGreatestPower; ++q) {
        const int bits = BitLength(power);
        t.of[q - kLeastPower] = Top128(power, bits - 1);
        if (BinaryExponent(q) != bits - 1) t.exponentsAgree = false;
        MultiplyBy5(power);
    }
    // q < 0: floor(2^K / 5^-q) has the wanted bits at its top. With L the bit length of
    // 5^-q, the value 2^(127 + L) / 5^-q lies in [2^127, 2^128), and floor(log2(5^q)) = -L.
    constexpr int kShift = kWords * 32 - 1;  // 2^K with K = 1023: above 127 + L for every q here
    Big reciprocal{};
    reciprocal.word[kWords - 1] = 1u << 31;
    Big divisor{};
    divisor.word[0] = 1;
    for (int q = -1; q >= kLeastPower; --q) {
        DivideBy5(reciprocal);
        MultiplyBy5(divisor);
        const int length = BitLength(divisor);
        // floor(2^K / 5^n) / 2^(K - 127 - L), rounded down again: floor(2^(127 + L) / 5^n).
        t.of[q - kLeastPower] = Top128(reciprocal, kShift - length);
        if (BinaryExponent(q) != -length) t.exponentsAgree = false;
    }
    return t;
}

}  // namespace detail

inline constexpr detail::Table kTable = detail::Make();
static_assert(kTable.exponentsAgree, "the binary exponents must match the table's powers");

inline const Power& Of(int q) { return kTable.of[q - kLeastPower]; }

}  // namespace powers_of_five
