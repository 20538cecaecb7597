// Machine code for 32-bit x86, assembled by hand, for the stubs the harness places in
// the program it drives.
#pragma once

#include <windows.h>

#include <cstddef>
#include <initializer_list>
#include <vector>

class Code {
public:
    Code& Bytes(std::initializer_list<unsigned char> bytes)
    {
        code_.insert(code_.end(), bytes);
        return *this;
    }
    Code& Dword(DWORD value)
    {
        for (int i = 0; i < 4; ++i) code_.push_back(static_cast<unsigned char>(value >> (8 * i)));
        return *this;
    }
    std::size_t size() const { return code_.size(); }
    void Patch(std::size_t at, unsigned char value) { code_[at] = value; }
    // Points the 8-bit jump whose displacement is the byte before `from` at here.
    void LandShortJump(std::size_t from) { Patch(from - 1, static_cast<unsigned char>(size() - from)); }
    const std::vector<unsigned char>& bytes() const { return code_; }

private:
    std::vector<unsigned char> code_;
};
