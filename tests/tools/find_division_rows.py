#!/usr/bin/env python3
"""Finds short decimal numbers (nine digits or fewer, with a fraction) whose float value
differs when the mantissa is divided by the power of ten in float instead of in double,
both in the plain form and in the scaled one.

A reader's short path takes the digits as an integer m and the fraction's length k, and
must round m / 10^k to double and then to float. Dividing float(m) by float(10^k) rounds
m to float first (inexact above 2^24) and then rounds the quotient once more; that lands
on the wrong float where the quotient lies near a point halfway between two floats. A
path that first scales the digits to seven fraction places (m * 10^(7-k) / 10^7) rounds
another dividend, so a row that shows the one fault may hide the other; every row
printed shows both. The rows are such inputs, in the reading table's form.
Usage: find_division_rows.py [COUNT]
"""
import random
import struct
import sys
from fractions import Fraction


def to_float(x):
    """Nearest single-precision value of the double x (ties to even)."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


def by_double(m, k):
    return to_float(m / 10**k)  # Python divides integers with one correct rounding to double


def by_float(m, k):
    # float / float rounded to float: the double division of two floats rounds once to
    # double and once to float, which is innocuous for division (53 >= 2 * 24 + 2).
    return to_float(to_float(float(m)) / to_float(float(10**k)))


def by_scaled_float(m, k):
    return to_float(to_float(float(m * 10 ** (7 - k))) / to_float(1e7))


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 4
    rng = random.Random(20261222)
    found = []
    while len(found) < count:
        k = rng.randint(1, 7)
        m = rng.randint(10**8 // 10 ** rng.randint(0, 6), 10**9 - 1)
        if m % 10 == 0:
            continue
        if m >= 10 ** (8 + k):
            continue  # more than eight integer digits: the scaled form does not take it
        exact, wrong, scaled = by_double(m, k), by_float(m, k), by_scaled_float(m, k)
        if exact != wrong and exact != scaled:
            digits = str(m).rjust(k + 1, "0")
            text = digits[:-k] + "." + digits[-k:]
            assert to_float(float(Fraction(text))) == exact
            found.append((text, exact, wrong, scaled))
    for text, exact, wrong, scaled in found:
        print(f'{{"divided in double, not float: {text}", "{text}", {exact!r}f, 0}},'
              f'  // in float: {wrong!r}, scaled: {scaled!r}')


if __name__ == "__main__":
    main()
