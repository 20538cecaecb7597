// White space, which separates numbers: the bytes that the C library classifies as such in
// the C locale, tab to carriage return (0x09 to 0x0D) and space. This is the one
// definition; the reader's other tests of white space (a table of byte classes, a test of
// sixteen bytes at once) are checked against it, byte for byte, by the tests.
#pragma once

constexpr bool IsWhiteSpace(char c) { return c == ' ' || static_cast<unsigned char>(c - '\t') <= '\r' - '\t'; }
