// The floating-point state of the calling thread, for tests that run their rows in each
// state a caller may have: Windows starts a thread at 53 bits of x87 precision, the main
// thread of a mingw program runs at 64, some libraries set 24, and a caller may set
// another SSE rounding mode, flush to zero, or unmask exceptions.
#pragma once

#include <cstdint>

namespace caller_floating_point {

struct State {
    const char* name;
    std::uint16_t x87ControlWord;
    std::uint32_t sseControlWord;  // MXCSR
};

constexpr std::uint16_t kX87Default = 0x037F;  // 64 bits, to nearest, every exception masked
constexpr std::uint32_t kSseDefault = 0x1F80;  // to nearest, every exception masked

inline constexpr State kStates[] = {
    {"x87 at 24 bits", 0x007F, kSseDefault},          {"x87 at 53 bits", 0x027F, kSseDefault},
    {"x87 at 64 bits", kX87Default, kSseDefault},     {"x87 inexact unmasked", 0x035F, kSseDefault},
    {"SSE rounding down", kX87Default, 0x3F80},       {"SSE rounding up", kX87Default, 0x5F80},
    {"SSE rounding to zero", kX87Default, 0x7F80},    {"SSE flushing to zero, denormals as zero", kX87Default, 0x9FC0},
    {"SSE exceptions unmasked", kX87Default, 0x0000},
};

// The x87 control and status words, and MXCSR, as they stand.
struct Snapshot {
    std::uint16_t x87ControlWord = 0;
    std::uint16_t x87StatusWord = 0;
    std::uint32_t sseControlWord = 0;
};

inline Snapshot Take()
{
    Snapshot s;
    __asm__ volatile("fnstcw %0" : "=m"(s.x87ControlWord) : : "memory");
    __asm__ volatile("fnstsw %0" : "=m"(s.x87StatusWord) : : "memory");
    __asm__ volatile("stmxcsr %0" : "=m"(s.sseControlWord) : : "memory");
    return s;
}

// The exception flags of the status word, the summary bit among them: set with an
// exception unmasked, it is pending for the next x87 instruction.
inline std::uint16_t X87Flags(const Snapshot& s) { return s.x87StatusWord & 0x00BF; }

// Sets the state, with no exception flag raised, for a scope, then gives back the one
// before, flags and all; a test calls what it checks in between and nothing else.
class Scoped {
public:
    explicit Scoped(const State& state)
    {
        __asm__ volatile("fnstenv %0" : "=m"(x87_) : : "memory");
        __asm__ volatile("stmxcsr %0" : "=m"(sse_) : : "memory");
        const std::uint16_t x87 = state.x87ControlWord;
        const std::uint32_t sse = state.sseControlWord;
        __asm__ volatile("fnclex" : : : "memory");
        __asm__ volatile("fldcw %0" : : "m"(x87) : "memory");
        __asm__ volatile("ldmxcsr %0" : : "m"(sse) : "memory");
    }
    ~Scoped()
    {
        __asm__ volatile("ldmxcsr %0" : : "m"(sse_) : "memory");
        __asm__ volatile("fldenv %0" : : "m"(x87_) : "memory");
    }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;
    Scoped(Scoped&&) = delete;
    Scoped& operator=(Scoped&&) = delete;

private:
    std::uint32_t x87_[7] = {};
    std::uint32_t sse_ = 0;
};

}  // namespace caller_floating_point
