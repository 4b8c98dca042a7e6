// From the program's start to its capture (Release build; set DISPLAY to an Xvfb display with no other program of
// ours on it; xclip must be installed). Each start is on a fresh data folder whose history.json holds many texts
// (MaxHistoryItems as many), as a user's may.
// - BM_StartToCaptureBeginning: how soon the program watches the clipboard, with 2,000 texts of 30 KB (argument 0)
//   or 10,000 of 200 B (argument 1). Another program copies a text just before the start and then a new one
//   every 10 ms for the first 400 ms, every 50 ms until 1 s, each replacing the last; once the last is stored,
//   the copies history.json and its journal hold tell when the watch began: a copy replaced before it is lost,
//   the one it found and every later one are stored. The figure is the time of the first copy made after the
//   watch began (the watch began between it and the copy before). Printed: the median of five starts against
//   the goal (150 ms), and each start's figure.
// - BM_CopiesMadeWhileALargeHistoryOpens: with either history, a copy every 20 ms for the first 2 s (each lives
//   20 ms), most of them made while the history is still being read. Printed: the copies made after 150 ms (the
//   watch's goal) that were not stored, in each of five starts, and their sum against the goal (0).
// - BM_StartToFirstCapture: with the 2,000 texts of 30 KB, the time from the start until the text copied just
//   before it is on disk (in history.json or its journal). Printed: the median of five starts against the goal
//   for the machine's load (530 ms on a quiet machine, 806 ms at a load of 7 or more), and each start's figure.
// RARARODAR_BENCH_PROGRAM names another build of the program to measure, for a figure before and after a change.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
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
#include "platform/x11/x11_test_peer.h"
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
constexpr double kGoalWatchMs = 150;

double milliseconds_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Five starts, each figure printed as it comes, then their median beside the goal for the machine's load.
void measure_starts(benchmark::State& state, const std::function<std::optional<double>(int)>& figure_of_start,
                    const std::string& figure_words, const std::string& name,
                    const std::function<double(double)>& goal_at) {
  const double load_before = machine_load();
  std::vector<double> figures;
  for (int start = 0; start < kStarts; ++start) {
    const auto figure = figure_of_start(start);
    if (!figure) return;
    figures.push_back(*figure);
    std::printf("  start %d: %s%.0f ms (load %.2f)\n", start + 1, figure_words.c_str(), *figure, machine_load());
    std::fflush(stdout);
  }
  std::ranges::sort(figures);
  const double median = figures[kStarts / 2];
  const double load = (load_before + machine_load()) / 2;
  std::printf("machine load %.2f\n", load);
  report_against_goal(state, name, median, goal_at(load), "ms");
  state.counters["load_1min"] = load;
  state.SetIterationTime(median / 1000);
}

struct HistoryAtStart {
  const char* name;
  int items;
  size_t bytes;
};
constexpr HistoryAtStart kHistoriesAtStart[] = {{"2000x30KB", 2'000, 30 * 1024}, {"10000x200B", 10'000, 200}};

// When the copies after the start are made, in milliseconds after it: close together first, where the watch
// should begin, then wider, so that a late watch is measured too.
std::vector<double> copy_times() {
  std::vector<double> times;
  for (double at = 10; at <= 400; at += 10) times.push_back(at);
  for (double at = 450; at <= 1000; at += 50) times.push_back(at);
  return times;
}

// Several owners in turn, so that a copy's content stays offered for a while after the next copy replaced it:
// the program's fetch of it, asked for at once, may come after that.
class CopyingPeers {
 public:
  bool start() {
    for (auto& peer : peers_) {
      peer = X11TestPeer::start();
      if (!peer) return false;
    }
    return true;
  }
  bool copy(const std::string& text) {
    auto& peer = peers_[next_++ % std::size(peers_)];
    return peer->own_clipboard({{"UTF8_STRING", text}});
  }

 private:
  std::unique_ptr<X11TestPeer> peers_[8];
  size_t next_ = 0;
};

// The copies of one start: one just before it, then one at each of `times` (ms after the launch), each replacing
// the last; once the last is stored, which of them history.json and its journal hold.
struct StartCopies {
  std::vector<double> made;  // ms after the launch; the copy before the start at 0
  std::vector<bool> stored;
};

std::optional<StartCopies> copies_through_start(int start, const HistoryAtStart& history,
                                                const std::vector<double>& times, CopyingPeers& peers,
                                                benchmark::State& state) {
  const std::string prefix = "start " + std::to_string(start) + " copy ";
  std::vector<std::string> texts{prefix + "0, before the start"};
  if (!peers.copy(texts.front())) {
    state.SkipWithError("the copying client cannot own the clipboard");
    return std::nullopt;
  }
  ResidentProgram program;
  if (!program.start(program_to_measure(RARARODAR_PROGRAM), {},
                     history_of(history.items, history.bytes, prose_like_text))) {
    state.SkipWithError("the program did not start");
    return std::nullopt;
  }
  const auto launched = program.launched_at();
  StartCopies copies{{0}, {}};
  for (const double at : times) {
    std::this_thread::sleep_until(launched + std::chrono::duration<double, std::milli>(at));
    texts.push_back(prefix + std::to_string(texts.size()));
    if (!peers.copy(texts.back())) {
      state.SkipWithError("the copying client cannot own the clipboard");
      return std::nullopt;
    }
    copies.made.push_back(milliseconds_between(launched, Clock::now()));
  }
  const std::filesystem::path stored = program.home() / "data" / "Rararodar" / "history.json";
  if (!wait_until_on_disk(stored, texts.back(), 60s) || !program.wait_until_quiet(500ms, 60s)) {
    state.SkipWithError(("the last copy was not stored: " + program.messages()).c_str());
    return std::nullopt;
  }
  const std::string on_disk = read_whole(std::filesystem::path(stored.string() + ".journal")) + read_whole(stored);
  for (const auto& text : texts) copies.stored.push_back(on_disk.find(nlohmann::json(text).dump()) != std::string::npos);
  return copies;
}

// The watch's beginning in one start, in milliseconds after it: the time of the first copy made after it began.
std::optional<double> capture_beginning(int start, const HistoryAtStart& history, CopyingPeers& peers,
                                        benchmark::State& state) {
  const auto copies = copies_through_start(start, history, copy_times(), peers, state);
  if (!copies) return std::nullopt;
  size_t last_lost = 0;  // none: the copy before the start is never lost once the watch began before the next
  bool any_lost = false;
  for (size_t copy = 0; copy < copies->stored.size(); ++copy) {
    if (copies->stored[copy]) continue;
    last_lost = copy;
    any_lost = true;
  }
  // The copy after the last lost one was what the watch found; the one after it came later.
  const size_t first_after = any_lost ? last_lost + 2 : 1;
  if (first_after >= copies->made.size()) {
    state.SkipWithError("the copies of the last second were lost: the watch did not begin in time");
    return std::nullopt;
  }
  return copies->made[first_after];
}

void BM_StartToCaptureBeginning(benchmark::State& state) {
  const HistoryAtStart& history = kHistoriesAtStart[state.range(0)];
  CopyingPeers peers;
  if (!peers.start()) return state.SkipWithError("no X display for the copying client");
  for (auto _ : state) {
    measure_starts(
        state, [&](int start) { return capture_beginning(start, history, peers, state); },
        "the clipboard was watched by ", std::string("start_to_capture_beginning_") + history.name + "_ms",
        [](double) { return kGoalWatchMs; });
  }
}
BENCHMARK(BM_StartToCaptureBeginning)->DenseRange(0, 1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A copy every 20 ms for the first two seconds, far more than the copies of the beginning's measure: the history
// is still being read for most of them, and each copy made after the watch began is to be stored.
std::vector<double> steady_copy_times() {
  std::vector<double> times;
  for (double at = 20; at <= 2000; at += 20) times.push_back(at);
  return times;
}

// The copies lost in one start among those made after the watch began (its beginning is the other measure's).
std::optional<double> copies_lost_in_start(int start, const HistoryAtStart& history, CopyingPeers& peers,
                                           benchmark::State& state) {
  const auto copies = copies_through_start(start, history, steady_copy_times(), peers, state);
  if (!copies) return std::nullopt;
  // Past the watch's beginning (150 ms at most, as its goal says), every copy counts.
  size_t lost = 0, counted = 0;
  double first_lost = 0, last_lost = 0;
  for (size_t copy = 0; copy < copies->made.size(); ++copy) {
    if (copies->made[copy] < kGoalWatchMs) continue;
    ++counted;
    if (copies->stored[copy]) continue;
    if (lost++ == 0) first_lost = copies->made[copy];
    last_lost = copies->made[copy];
  }
  std::printf("  start %d: %zu of %zu copies lost", start + 1, lost, counted);
  if (lost > 0) std::printf(", made from %.0f ms to %.0f ms", first_lost, last_lost);
  std::printf(" (load %.2f)\n", machine_load());
  std::fflush(stdout);
  return static_cast<double>(lost);
}

void BM_CopiesMadeWhileALargeHistoryOpens(benchmark::State& state) {
  const HistoryAtStart& history = kHistoriesAtStart[state.range(0)];
  CopyingPeers peers;
  if (!peers.start()) return state.SkipWithError("no X display for the copying client");
  for (auto _ : state) {
    double lost = 0;
    for (int start = 0; start < kStarts; ++start) {
      const auto figure = copies_lost_in_start(start, history, peers, state);
      if (!figure) return;
      lost += *figure;
    }
    report_against_goal(state, std::string("copies_lost_in_five_starts_") + history.name, lost, 0, "copies");
    state.SetIterationTime(1);
  }
}
BENCHMARK(BM_CopiesMadeWhileALargeHistoryOpens)->DenseRange(0, 1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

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
  return milliseconds_between(launched, Clock::now());
}

void BM_StartToFirstCapture(benchmark::State& state) {
  for (auto _ : state) {
    measure_starts(
        state, [&](int start) { return start_to_first_capture(start, state); }, "", "start_to_first_capture_ms",
        [](double load) { return goal_at_load(load, kGoalQuietMs, kGoalLoadedMs); });
  }
}
BENCHMARK(BM_StartToFirstCapture)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rararodar::bench
