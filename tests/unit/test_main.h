// The tests' own main (test_main.cpp), and what it tells the tests about the process.
#pragma once

#include <cstddef>

#include "scan_levels.h"

// The threads besides the main one that have run their start-up in this process and
// not ended: each went through the loader's thread callbacks, after the system's own
// start-up of the thread.
std::size_t StartedThreads();

// The copy of the fast path that the tests read with: --scan-level=NAME (sse2, ssse3 or
// sse41) on the command line, the processor's fastest without it.
const ScanLevel& TestedScanLevel();
