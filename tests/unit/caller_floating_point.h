// The x87 control word of the calling thread, for tests that run their rows at each
// precision a thread may have: Windows starts a thread at 53 bits, the main thread of a
// mingw program runs at 64, and some libraries set 24.
#pragma once

#include <cstdint>

namespace x87 {

inline std::uint16_t ControlWord()
{
    std::uint16_t word = 0;
    __asm__ volatile("fnstcw %0" : "=m"(word) : : "memory");
    return word;
}

inline void SetControlWord(std::uint16_t word) { __asm__ volatile("fldcw %0" : : "m"(word) : "memory"); }

struct Precision {
    const char* name;
    std::uint16_t controlWord;  // rounding to nearest, every exception masked
};

inline constexpr Precision kPrecisions[] = {
    {"x87 at 24 bits", 0x007F}, {"x87 at 53 bits", 0x027F}, {"x87 at 64 bits", 0x037F}};

// The thread runs at a precision for a scope, then at its own again.
class ScopedPrecision {
public:
    explicit ScopedPrecision(const Precision& precision) : saved_(ControlWord())
    {
        SetControlWord(precision.controlWord);
    }
    ~ScopedPrecision() { SetControlWord(saved_); }
    ScopedPrecision(const ScopedPrecision&) = delete;
    ScopedPrecision& operator=(const ScopedPrecision&) = delete;
    ScopedPrecision(ScopedPrecision&&) = delete;
    ScopedPrecision& operator=(ScopedPrecision&&) = delete;

private:
    std::uint16_t saved_;
};

}  // namespace x87
