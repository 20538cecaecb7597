// The box harness: drives the shipped executable under Wine.
//   box_harness scenario NAME EXE   one behaviour, checked; exit 0 when it holds
//   box_harness show EXE            a headless run, every box printed and answered
//   box_harness time EXE            the worker's time and the peak working set
//   box_harness photo EXE DIR       a run that stops for a photograph at each box
//   box_harness timeline EXE DATA CSV  a headless run on the file DATA, its events timed
#include <cstring>
#include <string>

#include "headless_run.h"
#include "photo_run.h"
#include "report.h"
#include "scenarios.h"
#include "timeline_run.h"

namespace {

struct Scenario {
    const char* name;
    int (*run)(const std::string& exe);
};

// The scenarios, by name, from the one list that the tests are made from too.
constexpr Scenario kScenarios[] = {
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage): the one list makes declarations, table and tests
#define SCENARIO(name, function) {#name, function},
#include "scenario_list.h"
#undef SCENARIO
};

int Usage()
{
    Print("usage: box_harness scenario NAME EXE | show EXE | time EXE | photo EXE DIR | timeline EXE DATA CSV");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) return Usage();
    const std::string mode = argv[1];
    if (mode == "show" && argc == 3) return RunHeadless(argv[2]);
    if (mode == "time" && argc == 3) return TimeWorker(argv[2]);
    if (mode == "photo" && argc == 4) return RunForPhotographs(argv[2], argv[3]);
    if (mode == "timeline" && argc == 5) return RunTimeline(argv[2], argv[3], argv[4]);
    if (mode == "scenario" && argc == 4) {
        for (const Scenario& scenario : kScenarios)
            if (std::strcmp(scenario.name, argv[2]) == 0) return scenario.run(argv[3]);
        Print(std::string("unknown scenario '") + argv[2] + "'; the scenarios are:");
        for (const Scenario& scenario : kScenarios) Print(std::string("  ") + scenario.name);
        return 2;
    }
    return Usage();
}
