// The fast path comes in copies for three processor levels, the same source built for
// each: SSE2, which every processor the program runs on has; SSSE3, whose byte
// multiply-adds turn digits into values in one step; and SSE4.1 with BMI1, whose tests
// of a register and whose bit instructions shorten the checks. The reader uses the
// fastest the processor has, picked once as it starts; the tests use each in turn.
#pragma once

#include <xmmintrin.h>

#include <cstddef>

#include "number_scan.h"

struct ScanLevel {
    const char* name;
    bool (*supported)();
    // number_scan::AddTakenNumbers, TakeNumber, shape_runs::RunFrom, mixed_shapes::TakeRound,
    // number_scan::AddByMixedShapes and RunOrRounds, in this copy.
    const char* (*addTakenNumbers)(const char* p, const char* begin, const char* limit, float& total);
    number_scan::Lane (*takeNumber)(const char*& pos, const char* stop, __m128& total);
    shape_runs::RunEnd (*runFrom)(const char* pos, const char* stop, __m128 total);
    unsigned (*takeRound)(const char*& pos, __m128& total);
    number_scan::MixedEnd (*addByMixedShapes)(const char* pos, const char* until, __m128 total);
    number_scan::LookEnd (*runOrRounds)(const char* pos, const char* stop, __m128 total,
                                        std::ptrdiff_t& shapeCheckEvery);
};

// Every copy, the oldest processor's first; a copy runs only where supported() holds.
extern const ScanLevel kScanLevels[3];

// The fastest copy this processor runs.
const ScanLevel& FastestScanLevel();
