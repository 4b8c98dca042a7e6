// The capture road against a copier on a fixed grid (set DISPLAY to an Xvfb display; xclip must be installed).
// One copier process starts 200 xclip copies 10, 20 or 50 ms apart without waiting for the clipboard; an
// observer of its own counts the real owner changes through XFixes and how long each lasted (server time).
// Reported: copies stored of the 200, beside the changes that lasted 2 ms or more (each also as a share of
// the 200), changes observed, and stored items out of order or stored twice. The goal: every change that lasted 2 ms or more stored, in order, none twice.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/wiring/capture_road_start.h"
#include "copy_burst.h"
#include "platform/x11/x11_test_peer.h"
#include "support/xclip_runner.h"

#ifndef RARARODAR_GRID_COPIER
#error "RARARODAR_GRID_COPIER names the copier program"
#endif

namespace rararodar {
namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int copies = 200;

// The program's road on a fresh data folder, keeping the texts it stored in the order it stored them.
class RecordingRoad {
 public:
  bool start() {
    char pattern[] = "/tmp/rararodar-grid-bench-XXXXXX";
    root_ = mkdtemp(pattern);
    auto road = start_capture_road({root_, default_settings(), [this](ClipboardChangeCompletion completion) {
                                      std::lock_guard lock(mutex_);
                                      if (completion.status == ClipboardCaptureStatus::Saved &&
                                          completion.new_clipboard_content && completion.new_clipboard_content->text()) {
                                        stored_.push_back(*completion.new_clipboard_content->text());
                                        last_stored_ = Clock::now();
                                      }
                                      return true;
                                    }});
    if (!road) return false;
    road_ = std::move(*road);
    return true;
  }

  ~RecordingRoad() {
    road_.reset();
    fs::remove_all(root_);
  }

  // Waits until nothing was stored for `quiet`.
  void wait_until_quiet(std::chrono::milliseconds quiet) {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      std::lock_guard lock(mutex_);
      if (Clock::now() - last_stored_ >= quiet) return;
    }
  }

  std::vector<std::string> stored() {
    std::lock_guard lock(mutex_);
    return stored_;
  }

 private:
  fs::path root_;
  std::unique_ptr<CaptureRoad> road_;
  std::mutex mutex_;
  std::vector<std::string> stored_;
  Clock::time_point last_stored_ = Clock::now();
};

void BM_CopyGrid(benchmark::State& state) {
  const int spacing_ms = static_cast<int>(state.range(0));
  if (!rararodar::test::xclip_copy("before the road starts")) {
    state.SkipWithError("xclip cannot reach an X display");
    return;
  }
  // The observer is a client of its own, as the program's X11 layer must not count its own changes.
  auto observer = X11TestPeer::start();
  RecordingRoad road;
  if (!observer || !road.start()) {
    state.SkipWithError("the observer or the capture road did not start");
    return;
  }
  road.wait_until_quiet(std::chrono::milliseconds(500));
  int run = 0;
  double stored = 0, observed = 0, lived = 0, out_of_order = 0, twice = 0;
  for (auto _ : state) {
    const std::string prefix = "grid" + std::to_string(spacing_ms) + "-" + std::to_string(run++);
    const std::size_t seen_before = observer->clipboard_owner_change_times().size();
    const auto started = Clock::now();
    if (!bench::run_grid_copier(RARARODAR_GRID_COPIER, spacing_ms, copies, prefix)) {
      state.SkipWithError("the copier failed");
      return;
    }
    road.wait_until_quiet(std::chrono::seconds(3));
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
    std::vector<std::uint32_t> times = observer->clipboard_owner_change_times();
    times.erase(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(seen_before));
    observed += static_cast<double>(times.size());
    lived += bench::long_lived_changes(times);
    const bench::StoredCopies figures = bench::count_stored_copies(road.stored(), prefix);
    stored += figures.ours;
    out_of_order += figures.out_of_order;
    twice += figures.twice;
  }
  using Counter = benchmark::Counter;
  const std::string capture = bench::report_capture(state, stored, lived, copies);
  state.counters["observed"] = Counter(observed, Counter::kAvgIterations);
  state.counters["out_of_order"] = Counter(out_of_order, Counter::kAvgIterations);
  state.counters["twice"] = Counter(twice, Counter::kAvgIterations);
  std::printf("copy grid %d ms: %s\n", spacing_ms, capture.c_str());
}
BENCHMARK(BM_CopyGrid)->Arg(50)->Arg(20)->Arg(10)->Iterations(2)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace rararodar
