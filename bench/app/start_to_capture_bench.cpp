// From the program's start to its first capture with a large history (Release build; set DISPLAY to an Xvfb
// display with no other program of ours on it; xclip must be installed). Each start is on a fresh data folder
// whose history.json holds 2,000 texts of 30 KB that deflate as prose does (MaxHistoryItems 2000); a text is
// copied by another program just before the program starts, and the figure is the time from the start until
// that copy is on disk (in history.json or its journal). Printed: the median of five starts against the goal
// for the machine's load (530 ms on a quiet machine, 806 ms at a load of 7 or more), and each start's figure.
// RARARODAR_BENCH_PROGRAM names another build of the program to measure, for a figure before and after a change.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/large_text.h"
#include "goal_line.h"
#include "history_on_disk.h"
#include "machine_load.h"
#include "prepared_history.h"
#include "resident_program.h"
#include "support/xclip_runner.h"

#ifndef RARARODAR_PROGRAM
#error "RARARODAR_PROGRAM names the program"
#endif

namespace rararodar::bench {
namespace {

using namespace std::chrono_literals;

constexpr int kStarts = 5;
constexpr double kGoalQuietMs = 530;
constexpr double kGoalLoadedMs = 806;

std::optional<double> start_to_first_capture(int start, benchmark::State& state) {
  const std::string text = "copied as the program starts " + std::to_string(start);
  if (!rararodar::test::xclip_copy(text)) {
    state.SkipWithError("xclip cannot reach an X display");
    return std::nullopt;
  }
  ResidentProgram program;
  if (!program.start(program_to_measure(RARARODAR_PROGRAM), {}, history_of(2'000, 30 * 1024, prose_like_text))) {
    state.SkipWithError("the program did not start");
    return std::nullopt;
  }
  // The home is written before the program is started: its time is not the program's.
  const auto launched = program.launched_at();
  const std::filesystem::path history = program.home() / "data" / "Rararodar" / "history.json";
  if (!wait_until_on_disk(history, text, 30s)) {
    state.SkipWithError(("the copy made at the start was not stored: " + program.messages()).c_str());
    return std::nullopt;
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - launched).count();
}

void BM_StartToFirstCapture(benchmark::State& state) {
  for (auto _ : state) {
    const double load_before = machine_load();
    std::vector<double> figures;
    for (int start = 0; start < kStarts; ++start) {
      const auto figure = start_to_first_capture(start, state);
      if (!figure) return;
      figures.push_back(*figure);
      std::printf("  start %d: %.0f ms (load %.2f)\n", start + 1, *figure, machine_load());
      std::fflush(stdout);
    }
    std::ranges::sort(figures);
    const double median = figures[kStarts / 2];
    const double load = (load_before + machine_load()) / 2;
    std::printf("machine load %.2f\n", load);
    report_against_goal(state, "start_to_first_capture_ms", median,
                        goal_at_load(load, kGoalQuietMs, kGoalLoadedMs), "ms");
    state.counters["load_1min"] = load;
    state.SetIterationTime(median / 1000);
  }
}
BENCHMARK(BM_StartToFirstCapture)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rararodar::bench
