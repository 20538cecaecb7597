// The powers of ten that the reader scales by, all from one place.
#pragma once

#include <limits>

namespace powers_of_ten {

// 10^0 .. 10^22 are exact doubles: 10^22 = 2^22 * 5^22, and 5^22 < 2^53.
constexpr int kLargestExact = 22;

// 10^-22 .. 10^22, the negative powers rounded to nearest; Of(q) is 10^q.
inline constexpr double kTable[] = {1e-22, 1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11,
                                    1e-10, 1e-9,  1e-8,  1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,
                                    1e2,   1e3,   1e4,   1e5,   1e6,   1e7,   1e8,   1e9,   1e10,  1e11,  1e12,  1e13,
                                    1e14,  1e15,  1e16,  1e17,  1e18,  1e19,  1e20,  1e21,  1e22};
static_assert(sizeof kTable / sizeof kTable[0] == 2 * kLargestExact + 1);

inline bool HasExact(int q) { return q >= -kLargestExact && q <= kLargestExact; }

// 10^q for |q| <= kLargestExact: exact from 10^0 up, rounded to nearest below it.
constexpr double Of(int q) { return kTable[q + kLargestExact]; }

// 10^k and -10^k, k from 0 to kLargestExact, both exact: a division or multiplication by
// the negated power rounds as by the power itself and gives the sign, so a sign costs no
// operation of its own. Exact(negative, k).
struct SignedTable {
    double of[2][kLargestExact + 1];
};

constexpr SignedTable MakeSigned()
{
    SignedTable t{};
    for (int k = 0; k <= kLargestExact; ++k) {
        t.of[0][k] = Of(k);
        t.of[1][k] = -Of(k);
    }
    return t;
}

inline constexpr SignedTable kSigned = MakeSigned();

// 10^0 .. 10^27 are exact in the x87 format's 64-bit significand: 10^27 = 2^27 * 5^27,
// and 5^27 < 2^63. Each is 10 times the one before, a product that is exact while the
// power is.
static_assert(std::numeric_limits<long double>::digits == 64, "the x87 step needs the 80-bit format");
constexpr int kLargestX87 = 27;

struct X87Table {
    long double of[kLargestX87 + 1];
};

constexpr X87Table MakeX87()
{
    X87Table t{};
    long double power = 1.0L;
    for (long double& p : t.of) {
        p = power;
        power *= 10.0L;
    }
    return t;
}

inline constexpr X87Table kX87 = MakeX87();
static_assert(kX87.of[kLargestExact] == 1e22L && kX87.of[kLargestX87] == 1e27L);

}  // namespace powers_of_ten
