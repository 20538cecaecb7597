// The floating-point state that the reader's sums are made in, whatever the caller's.
// Plain C++, no platform header.
#pragma once

#include <cstdint>

// For as long as it lives, the thread computes as the reader needs:
// - x87 control word 0x027F: 53 bits of precision, rounding to nearest, every exception
//   masked. The x87 unit takes part (the converter's x87 step, and the standard library's
//   own conversion on the exact path): at 64 bits, the main thread's precision in a mingw
//   program, every x87 operation would round twice on its way to a double, and at 24 bits
//   straight to float.
// - SSE control word (MXCSR) 0x1F80: rounding to nearest, subnormal numbers kept (no
//   flush to zero, no denormals taken as zero), every exception masked. Every addition
//   and narrowing of the sums is an SSE instruction: another rounding mode or a flush to
//   zero would give other sums, and an unmasked exception would end the program.
// When it ends, also when an exception passes, it gives the thread back its own state as
// it was, both control words and the exception flags: no exception that the reading
// raised is left pending for the caller's next x87 instruction.
class FloatingPointForReading {
public:
    FloatingPointForReading()
    {
        // fnstenv also masks every x87 exception, so nothing pending traps from here on.
        __asm__ volatile("fnstenv %0" : "=m"(x87_) : : "memory");
        __asm__ volatile("stmxcsr %0" : "=m"(sse_) : : "memory");
        const std::uint16_t x87 = kX87ControlWord;
        const std::uint32_t sse = kSseControlWord;
        __asm__ volatile("fldcw %0" : : "m"(x87) : "memory");
        __asm__ volatile("ldmxcsr %0" : : "m"(sse) : "memory");
    }
    ~FloatingPointForReading()
    {
        __asm__ volatile("ldmxcsr %0" : : "m"(sse_) : "memory");
        __asm__ volatile("fldenv %0" : : "m"(x87_) : "memory");
    }
    FloatingPointForReading(const FloatingPointForReading&) = delete;
    FloatingPointForReading& operator=(const FloatingPointForReading&) = delete;
    FloatingPointForReading(FloatingPointForReading&&) = delete;
    FloatingPointForReading& operator=(FloatingPointForReading&&) = delete;

    static constexpr std::uint16_t kX87ControlWord = 0x027F;
    static constexpr std::uint32_t kSseControlWord = 0x1F80;

private:
    // The x87 environment: control, status and tag words, and the last instruction's place.
    struct X87Environment {
        std::uint32_t words[7];
    };
    X87Environment x87_{};
    std::uint32_t sse_ = 0;
};
