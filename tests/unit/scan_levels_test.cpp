// The pick of the fast path's copy: the fastest that the processor runs, by the system's
// own word on the processor and by what its instructions do.
#include <gtest/gtest.h>

#include <windows.h>

#include "scan_levels.h"

namespace {

// tzcnt of 0 is 32 where the processor has BMI1; elsewhere it runs as bsf, which leaves its
// destination as it was.
bool Bmi1Runs()
{
    unsigned result = 77;
    const unsigned zero = 0;
    __asm__("tzcnt %1, %0" : "+r"(result) : "r"(zero) : "cc");
    return result == 32;
}

TEST(ScanLevels, the_reading_uses_the_fastest_copy_the_processor_runs)
{
    EXPECT_TRUE(kScanLevels[0].supported()) << "every processor the program runs on has SSE2";
    // The system says what it knows; where it says nothing, it proves nothing.
    if (IsProcessorFeaturePresent(PF_SSSE3_INSTRUCTIONS_AVAILABLE)) {
        EXPECT_TRUE(kScanLevels[1].supported()) << "the system reports SSSE3";
    }
    if (IsProcessorFeaturePresent(PF_SSE4_1_INSTRUCTIONS_AVAILABLE) && Bmi1Runs()) {
        EXPECT_TRUE(kScanLevels[2].supported()) << "the system reports SSE4.1, and tzcnt runs";
    }
    if (!Bmi1Runs()) {
        EXPECT_FALSE(kScanLevels[2].supported()) << "tzcnt does not run";
    }
    const ScanLevel* fastest = &kScanLevels[0];
    for (const ScanLevel& level : kScanLevels)
        if (level.supported()) fastest = &level;
    EXPECT_STREQ(FastestScanLevel().name, fastest->name);
}

}  // namespace
