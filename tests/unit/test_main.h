// The tests' own main (test_main.cpp), and what it tells the tests about the process.
#pragma once

#include <cstddef>

// The threads besides the main one that have run their start-up in this process and
// not ended: each went through the loader's thread callbacks, after the system's own
// start-up of the thread.
std::size_t StartedThreads();
