// The harness's scenarios: each runs the shipped executable and returns 0 when it
// behaved, 1 when a check failed. A new one is its function in scenarios.cpp and its
// line in scenario_list.h.
#pragma once

#include <string>

// One function a line of scenario_list.h.
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage): the one list makes declarations, table and tests
#define SCENARIO(name, function) int function(const std::string& exe);
#include "scenario_list.h"
#undef SCENARIO
