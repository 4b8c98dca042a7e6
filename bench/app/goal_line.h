#pragma once

// A figure of the program's footprint beside its goal: a counter for each, and a line "measured X / goal Y"
// on standard output for whoever reads the run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace rararodar::bench {

// A goal in whole units prints without decimals ("goal 60 ms"), any other with one.
inline std::string goal_text(double goal) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, goal == static_cast<double>(static_cast<long long>(goal)) ? "%.0f" : "%.1f",
                goal);
  return buffer;
}

// `at_most` goals: the figure meets its goal when it is not above it. The line names the figure `label`.
inline void report_against_goal(benchmark::State& state, const std::string& name, const std::string& label,
                                double measured, double goal, const char* unit) {
  state.counters[name] = measured;
  state.counters[name + "_goal"] = goal;
  std::printf("%s: measured %.1f %s / goal %s %s%s\n", label.c_str(), measured, unit, goal_text(goal).c_str(), unit,
              measured <= goal ? "" : " (missed)");
  std::fflush(stdout);
}

// The same, the line naming the figure by its counter.
inline void report_against_goal(benchmark::State& state, const std::string& name, double measured, double goal,
                                const char* unit) {
  report_against_goal(state, name, name, measured, goal, unit);
}

}  // namespace rararodar::bench
