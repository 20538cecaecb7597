// White space, which separates numbers: the bytes that the C library classifies as such in
// the C locale, tab to carriage return (0x09 to 0x0D) and space. This is the one
// definition; the reader's other tests of white space (a table of byte classes, a test of
// sixteen bytes at once) are checked against it, byte for byte, by the tests.
#pragma once

constexpr bool IsWhiteSpace(char c) { return c == ' ' || static_cast<unsigned char>(c - '\t') <= '\r' - '\t'; }

// The same as a table, 1 for white space, for a lookup without compares or branches.
struct WhiteSpaceTable {
    unsigned char of[256];
};

constexpr WhiteSpaceTable MakeWhiteSpaceTable()
{
    WhiteSpaceTable t{};
    for (int c = 0; c < 256; ++c) t.of[c] = IsWhiteSpace(static_cast<char>(c)) ? 1 : 0;
    return t;
}

inline constexpr WhiteSpaceTable kWhiteSpace = MakeWhiteSpaceTable();

inline unsigned WhiteSpaceBit(char c) { return kWhiteSpace.of[static_cast<unsigned char>(c)]; }

// The first byte from p on that is no white space; a block's sentinel, which is none,
// stops it.
inline const char* SkipWhiteSpace(const char* p)
{
    while (IsWhiteSpace(*p)) ++p;
    return p;
}
