#!/usr/bin/env python3
"""Finds 19- and 20-digit w, with w * 10^q for q from -1 to -25, where the converter's
product method must hand over because the truncated product cannot tell the rounding:
the top 64 bits H of w * T (T the table's 5^q, 128 bits rounded down) end in nine ones,
and the next 64 bits, M, are all ones, so a carry from the bits left out may still come.

Such w make bits 64 to 136 of the 192-bit product w * T all ones: w * T mod 2^137 lies in
[2^137 - 2^64, 2^137), one w in about 2^73, which no random search finds. They are found
as the least w >= 2^63 in that range of w * T mod 2^137, by the recursion for the least x
with a * x mod m in [l, r]. Each one printed was checked by doing the product method's own
steps on it. Prints converter rows {name, w, q} and reading rows {text, float}.
Usage: find_product_handover_rows.py
"""
import struct
from fractions import Fraction


def power_of_five(q):
    """The table's T for q < 0: floor(2^(127 + L) / 5^-q), L the bit length of 5^-q."""
    n = 5 ** -q
    return (1 << (127 + n.bit_length())) // n


def least_in_range(a, m, l, r):
    """The least x >= 0 with l <= a * x mod m <= r (0 <= l <= r < m), or None."""
    a %= m
    if l == 0:
        return 0
    if a == 0:
        return None
    k = -(-l // a)
    if a * k <= r:
        return k
    # No x reaches [l, r] before the first wrap: the wraps y with m * y mod a in the
    # interval that the residues must hit, then the x of the least such y.
    y = least_in_range(m % a, a, (-r) % a, (-l) % a)
    if y is None:
        return None
    x = -(-(l + m * y) // a)
    return x if a * x - m * y <= r else None


def hands_over(w, q):
    """The product method's steps: True when it hands over at the all-ones test."""
    t = power_of_five(q)
    high, low = t >> 64, t & (2**64 - 1)
    shift = 64 - w.bit_length()
    w <<= shift
    product = w * high
    h, m = product >> 64, product & (2**64 - 1)
    if h & 0x1FF != 0x1FF:
        return False
    rest_high = (w * low) >> 64
    m += rest_high
    if m >> 64:
        return False
    return m == 2**64 - 1


def nearest_float(text):
    d = float(text)  # correctly rounded to double
    return struct.unpack("<f", struct.pack("<f", d))[0]


def main():
    for q in range(-1, -26, -1):
        t = power_of_five(q)
        modulus = 1 << 137
        low, high = modulus - (1 << 64), modulus - 1
        start = 1 << 63
        # w = start + x: shift the target interval by start * t, splitting a wrap.
        offset = (start * t) % modulus
        intervals = [((low - offset) % modulus, (high - offset) % modulus)]
        if intervals[0][0] > intervals[0][1]:
            intervals = [(intervals[0][0], modulus - 1), (0, intervals[0][1])]
        found = [least_in_range(t, modulus, a, b) for a, b in intervals]
        found = [x for x in found if x is not None and start + x < 1 << 64]
        if not found:
            continue
        w = start + min(found)
        if not hands_over(w, q):
            continue
        digits = str(w)
        text = digits[: len(digits) + q] + "." + digits[len(digits) + q :] if -q < len(digits) else digits + "e" + str(q)
        f = nearest_float(text)
        print(f'{{"all ones below the product, 10^{q}", {w}u, {q}}},  // {text} -> {float.hex(f)}')


if __name__ == "__main__":
    main()
