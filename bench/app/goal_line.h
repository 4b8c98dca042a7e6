#pragma once

// A figure of the program's footprint beside its goal: a counter for each, and a line "measured X / goal Y"
// on standard output for whoever reads the run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace rararodar::bench {

// `at_most` goals: the figure meets its goal when it is not above it.
inline void report_against_goal(benchmark::State& state, const std::string& name, double measured, double goal,
                                const char* unit) {
  state.counters[name] = measured;
  state.counters[name + "_goal"] = goal;
  std::printf("%s: measured %.1f %s / goal %.1f %s%s\n", name.c_str(), measured, unit, goal, unit,
              measured <= goal ? "" : " (missed)");
  std::fflush(stdout);
}

}  // namespace rararodar::bench
