// The history road of the real program at scale (Release build; set DISPLAY to an Xvfb display with no other
// program of ours on it; xclip must be installed). Each run starts the program on a fresh data folder whose
// history.json is written beforehand, the window never shown:
// - BM_HistoryRoadLargeTexts: 2,000 texts of 30 KB that deflate as prose does (MaxHistoryItems 2000), then 20
//   more copied by another program; anonymous memory beside RSS once the copies are saved and the program is idle
//   again.
// - BM_HistoryRoadSmallCopySaved: 10,000 texts of 200 B (MaxHistoryItems 10000); 20 copies by another program,
//   each timed from the copy until its text is on disk (in history.json or its journal): the slowest and the
//   mean.
// - BM_HistoryRoadSmallTextsMemory: 10,000 texts of 200 B (MaxHistoryItems 10000), the window never shown;
//   anonymous memory beside RSS once the program is idle, and what each item costs beside a history of one.
// Each goal is printed beside its figure. RARARODAR_BENCH_PROGRAM names another build of the program to measure,
// for a figure before and after a change.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/large_text.h"
#include "goal_line.h"
#include "history_on_disk.h"
#include "prepared_history.h"
#include "resident_program.h"
#include "support/xclip_runner.h"

#ifndef RARARODAR_PROGRAM
#error "RARARODAR_PROGRAM names the program"
#endif

namespace rararodar::bench {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

constexpr double kGoalLargeTextsAnonymousMb = 75;
constexpr double kGoalSmallCopySavedMs = 50;
constexpr double kGoalSmallTextsAnonymousMb = 30;
constexpr int kCopies = 20;

// Starts the program on the prepared home and waits until a first copy is saved. False (with the reason on
// `state`) when it did not.
bool start_ready(ResidentProgram& program, benchmark::State& state, const ResidentProgram::HomePreparation& home) {
  if (!rararodar::test::xclip_copy("before the program starts")) {
    state.SkipWithError("xclip cannot reach an X display");
    return false;
  }
  if (!program.start(program_to_measure(RARARODAR_PROGRAM), {}, home)) {
    state.SkipWithError("the program did not start");
    return false;
  }
  const fs::path history = program.home() / "data" / "Rararodar" / "history.json";
  const auto deadline = Clock::now() + 60s;
  while (Clock::now() < deadline && program.running()) {
    if (!rararodar::test::xclip_copy("ready")) break;
    if (wait_until_on_disk(history, "ready", 2s)) return true;
  }
  state.SkipWithError(("the program did not capture: " + program.messages()).c_str());
  return false;
}

void BM_HistoryRoadLargeTexts(benchmark::State& state) {
  for (auto _ : state) {
    ResidentProgram program;
    if (!start_ready(program, state, history_of(2'000, 30 * 1024, prose_like_text))) return;
    const fs::path history = program.home() / "data" / "Rararodar" / "history.json";
    for (int copy = 0; copy < kCopies; ++copy) {
      const std::string text = prose_like_text(1'000'000 + copy, 30 * 1024);
      if (!rararodar::test::xclip_copy(text) || !wait_until_on_disk(history, text, 10s)) {
        state.SkipWithError("a copy was not saved");
        return;
      }
      std::this_thread::sleep_for(100ms);
    }
    // The journal is written into history.json once the copies stop, and idle pages are let go after that.
    std::this_thread::sleep_for(20s);
    const auto memory = process_memory(program.pid());
    if (!memory) {
      state.SkipWithError("the program's memory could not be read");
      return;
    }
    state.counters["rss_mb"] = memory->rss_mb;
    state.counters["anon_mb"] = memory->anonymous_mb;
    state.counters["anon_mb_goal"] = kGoalLargeTextsAnonymousMb;
    std::printf("2,000 x 30 KB: anonymous %.1f MB / goal %.0f MB (RSS %.1f MB)\n", memory->anonymous_mb,
                kGoalLargeTextsAnonymousMb, memory->rss_mb);
  }
}
BENCHMARK(BM_HistoryRoadLargeTexts)->Iterations(1)->Unit(benchmark::kSecond);

void BM_HistoryRoadSmallCopySaved(benchmark::State& state) {
  for (auto _ : state) {
    ResidentProgram program;
    if (!start_ready(program, state, history_of(10'000, 200))) return;
    const fs::path history = program.home() / "data" / "Rararodar" / "history.json";
    double slowest = 0;
    double total = 0;
    for (int copy = 0; copy < kCopies; ++copy) {
      const std::string text = large_text(2'000'000 + copy, 200);
      const auto start = Clock::now();
      if (!rararodar::test::xclip_copy(text) || !wait_until_on_disk(history, text, 10s)) {
        state.SkipWithError("a copy was not saved");
        return;
      }
      const double taken = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      slowest = std::max(slowest, taken);
      total += taken;
      // Copies come as a user makes them, apart.
      std::this_thread::sleep_for(300ms);
    }
    state.counters["copy_saved_ms"] = slowest;
    state.counters["copy_saved_ms_mean"] = total / kCopies;
    state.counters["copy_saved_ms_goal"] = kGoalSmallCopySavedMs;
    std::printf("10,000 x 200 B: copy saved in %.1f ms (mean %.1f ms) / goal %.0f ms\n", slowest, total / kCopies,
                kGoalSmallCopySavedMs);
  }
}
BENCHMARK(BM_HistoryRoadSmallCopySaved)->Iterations(1)->Unit(benchmark::kSecond);

// The program's memory once it is idle with `items` texts of 200 B; none (with the reason on `state`) when it
// did not start.
std::optional<ProcessMemory> idle_memory_with_small_texts(benchmark::State& state, int items) {
  ResidentProgram program;
  if (!start_ready(program, state, history_of(items, 200))) return std::nullopt;
  // Start-up lets go of its idle pages 2 s and 12 s after it is ready.
  std::this_thread::sleep_for(20s);
  auto memory = process_memory(program.pid());
  if (!memory) state.SkipWithError("the program's memory could not be read");
  return memory;
}

void BM_HistoryRoadSmallTextsMemory(benchmark::State& state) {
  for (auto _ : state) {
    const auto one = idle_memory_with_small_texts(state, 1);
    if (!one) return;
    const auto full = idle_memory_with_small_texts(state, 10'000);
    if (!full) return;
    report_against_goal(state, "small_texts_anon_mb", full->anonymous_mb, kGoalSmallTextsAnonymousMb, "MB");
    state.counters["small_texts_rss_mb"] = full->rss_mb;
    state.counters["one_text_anon_mb"] = one->anonymous_mb;
    const double per_item_bytes = (full->anonymous_mb - one->anonymous_mb) * 1024 * 1024 / 9'999;
    state.counters["anon_bytes_per_item"] = per_item_bytes;
    std::printf("10,000 x 200 B: anonymous %.1f MB (RSS %.1f MB; one item: anonymous %.1f MB, so %.0f B an item)\n",
                full->anonymous_mb, full->rss_mb, one->anonymous_mb, per_item_bytes);
  }
}
BENCHMARK(BM_HistoryRoadSmallTextsMemory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace rararodar::bench
