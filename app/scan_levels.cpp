/*
 * Gathers the three builds of the fast path in one table and picks the entry this processor can
 * run. The copies share signatures and differ by namespace, so each is declared here and its
 * addresses stored beside a test that asks CPUID for the instructions it needs. That test has to
 * hold before any other pointer of the entry is called.
 */
#include "scan_levels.h"

#include <cpuid.h>

// Each copy's functions, from scan_level.cpp built once for each level.
namespace number_scan::sse2 {
// Keep these in step with scan_level.cpp: changed parameters fail to link, but a changed return
// type would link unnoticed, since a plain function's mangled name leaves it out.
const char* AddTakenNumbers(const char* p, const char* begin, const char* limit, float& total);
Lane TakeNumber(const char*& pos, const char* stop, __m128& total);
shape_runs::RunEnd RunFrom(const char* pos, const char* stop, __m128 total);
unsigned TakeRound(const char*& pos, __m128& total);
MixedEnd AddByMixedShapes(const char* pos, const char* until, __m128 total);
LookEnd RunOrRounds(const char* pos, const char* stop, __m128 total, std::ptrdiff_t& shapeCheckEvery);
}  // namespace number_scan::sse2
namespace number_scan::ssse3 {
const char* AddTakenNumbers(const char* p, const char* begin, const char* limit, float& total);
Lane TakeNumber(const char*& pos, const char* stop, __m128& total);
shape_runs::RunEnd RunFrom(const char* pos, const char* stop, __m128 total);
unsigned TakeRound(const char*& pos, __m128& total);
MixedEnd AddByMixedShapes(const char* pos, const char* until, __m128 total);
LookEnd RunOrRounds(const char* pos, const char* stop, __m128 total, std::ptrdiff_t& shapeCheckEvery);
}  // namespace number_scan::ssse3
namespace number_scan::sse41 {
const char* AddTakenNumbers(const char* p, const char* begin, const char* limit, float& total);
Lane TakeNumber(const char*& pos, const char* stop, __m128& total);
shape_runs::RunEnd RunFrom(const char* pos, const char* stop, __m128 total);
unsigned TakeRound(const char*& pos, __m128& total);
MixedEnd AddByMixedShapes(const char* pos, const char* until, __m128 total);
LookEnd RunOrRounds(const char* pos, const char* stop, __m128 total, std::ptrdiff_t& shapeCheckEvery);
}  // namespace number_scan::sse41

namespace {

bool Always() { return true; }

bool HasSsse3()
{
    // __get_cpuid returns 0 where the processor has no such leaf, which counts as no support.
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(1, &a, &b, &c, &d) != 0 && (c & bit_SSSE3) != 0;
}

bool HasSse41AndBmi1()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    // SSSE3 is tested too because a build for SSE4.1 also turns on the SSSE3 branches of
    // shape_runs.h.
    if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_SSSE3) == 0 || (c & bit_SSE4_1) == 0) return false;
    // BMI1 is reported in EBX of leaf 7, subleaf 0, hence the call that takes a subleaf.
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0 && (b & bit_BMI) != 0;
}

}  // namespace

const ScanLevel kScanLevels[3] = {
    {"sse2", Always, number_scan::sse2::AddTakenNumbers, number_scan::sse2::TakeNumber, number_scan::sse2::RunFrom,
     number_scan::sse2::TakeRound, number_scan::sse2::AddByMixedShapes, number_scan::sse2::RunOrRounds},
    {"ssse3", HasSsse3, number_scan::ssse3::AddTakenNumbers, number_scan::ssse3::TakeNumber,
     number_scan::ssse3::RunFrom, number_scan::ssse3::TakeRound, number_scan::ssse3::AddByMixedShapes,
     number_scan::ssse3::RunOrRounds},
    {"sse41", HasSse41AndBmi1, number_scan::sse41::AddTakenNumbers, number_scan::sse41::TakeNumber,
     number_scan::sse41::RunFrom, number_scan::sse41::TakeRound, number_scan::sse41::AddByMixedShapes,
     number_scan::sse41::RunOrRounds},
};

const ScanLevel& FastestScanLevel()
{
    // Entry 0 needs no test, so a result is certain: with SSSE3 but no BMI1, entry 2 fails and
    // entry 1 is returned.
    for (int k = 2; k > 0; --k)
        if (kScanLevels[k].supported()) return kScanLevels[k];
    return kScanLevels[0];
}
