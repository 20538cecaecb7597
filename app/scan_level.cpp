// One copy of the fast path, built for the processor level SCAN_LEVEL names (see
// CMakeLists.txt and scan_levels.h). Everything here is in a namespace of the level's own
// and the rest of the reader is called, not copied: the linker keeps one copy of any
// function that two objects both define, and must not pick a newer processor's for all.
#include "scan_levels.h"

#if !defined(SCAN_LEVEL)
#error "SCAN_LEVEL names the copy: sse2, ssse3 or sse41"
#endif

namespace number_scan::SCAN_LEVEL {

const char* AddTakenNumbers(const char* p, const char* begin, const char* limit, float& total)
{
    return number_scan::AddTakenNumbers(p, begin, limit, total);
}

Lane TakeNumber(const char*& pos, const char* stop, __m128& total) { return number_scan::TakeNumber(pos, stop, total); }

shape_runs::RunEnd RunFrom(const char* pos, const char* stop, __m128 total)
{
    return shape_runs::RunFrom(pos, stop, total);
}

unsigned TakeRound(const char*& pos, __m128& total) { return mixed_shapes::TakeRound(pos, total); }

MixedEnd AddByMixedShapes(const char* pos, const char* until, __m128 total)
{
    return number_scan::AddByMixedShapes(pos, until, total);
}

LookEnd RunOrRounds(const char* pos, const char* stop, __m128 total, std::ptrdiff_t& shapeCheckEvery)
{
    return number_scan::RunOrRounds(pos, stop, total, shapeCheckEvery);
}

}  // namespace number_scan::SCAN_LEVEL
