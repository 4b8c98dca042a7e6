// The capture road against a running X server (set DISPLAY, e.g. to an Xvfb display; xclip must be installed):
// from starting an xclip copy to the new item being durable in history.json. xclip's own start-up is part of
// every figure; BM_XclipCopyAlone measures it by itself.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "app/wiring/capture_road_start.h"
#include "support/xclip_runner.h"

namespace rararodar {
namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The program's road on a fresh data folder, counting the completions it posts (each comes after the append
// was written, synced and read back).
class RunningRoad {
 public:
  bool start() {
    char pattern[] = "/tmp/rararodar-capture-bench-XXXXXX";
    root_ = mkdtemp(pattern);
    auto road = start_capture_road({root_, default_settings(), [this](ClipboardChangeCompletion completion) {
                                      std::lock_guard lock(mutex_);
                                      if (completion.status == ClipboardCaptureStatus::Saved) ++saved_;
                                      changed_.notify_all();
                                      return true;
                                    }});
    if (!road) return false;
    road_ = std::move(*road);
    return wait_for_saved(1);  // whatever the clipboard held at the start
  }

  ~RunningRoad() {
    road_.reset();
    fs::remove_all(root_);
  }

  size_t saved() {
    std::lock_guard lock(mutex_);
    return saved_;
  }
  bool wait_for_saved(size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return saved_ >= count; });
  }

 private:
  fs::path root_;
  std::unique_ptr<CaptureRoad> road_;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t saved_ = 0;
};

// A distinct text of exactly `size` bytes (at least 8): the 4 MiB case is the largest text the clipboard takes.
std::string sized_text(size_t number, size_t size) {
  std::string text = std::to_string(number);
  text.resize(size, 'x');
  return text;
}

void report_latencies(benchmark::State& state, std::vector<double> milliseconds) {
  if (milliseconds.empty()) return;
  std::sort(milliseconds.begin(), milliseconds.end());
  state.counters["median_ms"] = milliseconds[milliseconds.size() / 2];
  state.counters["p99_ms"] = milliseconds[std::min(milliseconds.size() - 1, milliseconds.size() * 99 / 100)];
}

void BM_XclipCopyToDurableItem(benchmark::State& state) {
  if (!rararodar::test::xclip_copy("before the road starts")) {
    state.SkipWithError("xclip cannot reach an X display");
    return;
  }
  RunningRoad road;
  if (!road.start()) {
    state.SkipWithError("the capture road did not start");
    return;
  }
  std::vector<double> latencies;
  size_t copy = 0;
  for (auto _ : state) {
    const std::string text = sized_text(copy++, static_cast<size_t>(state.range(0)));
    const size_t before = road.saved();
    const auto started = Clock::now();
    if (!rararodar::test::xclip_copy(text) || !road.wait_for_saved(before + 1)) {
      state.SkipWithError("a copy was not stored");
      return;
    }
    const std::chrono::duration<double, std::milli> elapsed = Clock::now() - started;
    latencies.push_back(elapsed.count());
    state.SetIterationTime(elapsed.count() / 1000);
  }
  report_latencies(state, std::move(latencies));
}
BENCHMARK(BM_XclipCopyToDurableItem)->Arg(16)->Arg(4 << 20)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_XclipCopyAlone(benchmark::State& state) {
  std::vector<double> latencies;
  size_t copy = 0;
  for (auto _ : state) {
    const std::string text = sized_text(copy++, static_cast<size_t>(state.range(0)));
    const auto started = Clock::now();
    if (!rararodar::test::xclip_copy(text)) {
      state.SkipWithError("xclip cannot reach an X display");
      return;
    }
    const std::chrono::duration<double, std::milli> elapsed = Clock::now() - started;
    latencies.push_back(elapsed.count());
    state.SetIterationTime(elapsed.count() / 1000);
  }
  report_latencies(state, std::move(latencies));
}
BENCHMARK(BM_XclipCopyAlone)->Arg(16)->Arg(4 << 20)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rararodar
