// The capture road on a large history (set DISPLAY to an Xvfb display; xclip must be installed): history.json
// holds about 60 MB of large text items, so every write of it costs a lot, and a copier starts 200 xclip
// copies 50 ms apart. Reported: how long after its copy started each item was durable (its completion comes
// after the write, the sync and the read-back), the copies stored, and how many took more than 1 s.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/wiring/capture_road_start.h"
#include "copy_burst.h"
#include "clipboard/item_identity.h"
#include "store/history_full_store.h"
#include "store/history_full_store_operations.h"
#include "support/xclip_runner.h"

#ifndef RARARODAR_GRID_COPIER
#error "RARARODAR_GRID_COPIER names the copier program"
#endif

namespace rararodar {
namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int copies = 200;
constexpr std::chrono::milliseconds spacing{50};
constexpr std::size_t large_items = 20;
// 20 items of 3 MiB make 62,914,560 bytes of text before any JSON around them.
constexpr std::size_t large_item_bytes = std::size_t{3} << 20;

// history.json with `large_items` texts of `large_item_bytes` each.
bool write_large_history(const fs::path& folder) {
  auto store = open_history_full_store(folder / "history.json");
  if (!store) return false;
  for (std::size_t index = 0; index < large_items; ++index) {
    std::string text = "large item " + std::to_string(index) + " ";
    // The number at the front keeps the items distinct; the rest is padded with one letter per
    // item, 'a' to 't' for the 20 items.
    text.resize(large_item_bytes, static_cast<char>('a' + index % 26));
    auto data = assemble_clipboard_data(std::move(text), {}, {}, {}, {});
    auto identity = new_item_identity();
    if (!data || !identity) return false;
    if (!append_item(*store, identity->id, identity->timestamp, *data, nullptr, "クリップボード取得", 1000)) return false;
  }
  return true;
}

// Runs the capture road on a folder that the caller has filled and later removes, and notes when
// the completion of each saved text arrived. Callback and reader share the list under one mutex.
class TimedRoad {
 public:
  explicit TimedRoad(fs::path root) : root_(std::move(root)) {}

  bool start() {
    AppSettings settings = default_settings();
    settings.max_history_items = 1000;  // the large items stay for the whole run
    auto road = start_capture_road({root_, settings, [this](ClipboardChangeCompletion completion) {
                                      std::lock_guard lock(mutex_);
                                      // Completions that saved nothing, or saved content without
                                      // text, leave no entry and so never enter the latencies.
                                      if (completion.status == ClipboardCaptureStatus::Saved &&
                                          completion.new_clipboard_content && completion.new_clipboard_content->text()) {
                                        // This clock reading is the end point of the item's
                                        // latency.
                                        durable_.emplace_back(*completion.new_clipboard_content->text(), Clock::now());
                                      }
                                      return true;
                                    }});
    if (!road) return false;
    road_ = std::move(*road);
    return true;
  }

  // Returns a copy, so the caller can walk it without holding the lock that the callback needs.
  std::vector<std::pair<std::string, Clock::time_point>> durable() {
    std::lock_guard lock(mutex_);
    return durable_;
  }

 private:
  fs::path root_;
  std::unique_ptr<CaptureRoad> road_;
  std::mutex mutex_;
  std::vector<std::pair<std::string, Clock::time_point>> durable_;
};

void BM_DurableCopiesOnALargeHistory(benchmark::State& state) {
  if (!rararodar::test::xclip_copy("before the road starts")) {
    state.SkipWithError("xclip cannot reach an X display");
    return;
  }
  char pattern[] = "/tmp/rararodar-durable-bench-XXXXXX";
  const fs::path root = mkdtemp(pattern);
  // Written before the road starts, so the road begins on a folder that already holds the large
  // file.
  if (!write_large_history(root)) {
    state.SkipWithError("the large history could not be written");
    return;
  }
  // Measured before the burst, in units of 1,000,000 bytes.
  state.counters["history_mb"] = static_cast<double>(fs::file_size(root / "history.json")) / 1e6;
  {
    // The inner block ends the road's life before the folder is removed below.
    TimedRoad road(root);
    if (!road.start()) {
      state.SkipWithError("the capture road did not start");
      return;
    }
    // Time for the start-up work to settle, so that it weighs less on the first copies.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    std::vector<double> latencies;
    for (auto _ : state) {
      // A fixed prefix is enough for the single iteration registered below; a second one would
      // find the first one's items again and count them twice.
      const std::string prefix = "durable";
      const auto started = Clock::now();
      if (!bench::run_grid_copier(RARARODAR_GRID_COPIER, static_cast<int>(spacing.count()), copies, prefix)) {
        state.SkipWithError("the copier failed");
        // Leaves by break, not return, so that the folder is still removed at the end.
        break;
      }
      // The road gets this time to finish after the copier has ended. An item not durable by then
      // is missing from the stored count and from the latencies.
      std::this_thread::sleep_for(std::chrono::seconds(5));
      // The iteration time covers the whole burst and the fixed wait; the latencies go into the
      // counters instead.
      state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
      for (const auto& [text, at] : road.durable()) {
        if (!text.starts_with(prefix + "-")) continue;
        const int number = std::atoi(text.c_str() + prefix.size() + 1);
        // The start is taken from the grid, not measured: copy 40 is due 2,000 ms after the burst
        // began, so an item durable at 2,130 ms counts as 130 ms. The copier's own start-up is
        // included.
        const auto copied = started + number * spacing;
        latencies.push_back(std::chrono::duration<double, std::milli>(at - copied).count());
      }
    }
    std::ranges::sort(latencies);
    state.counters["stored"] = static_cast<double>(latencies.size());
    if (!latencies.empty()) {
      state.counters["median_ms"] = latencies[latencies.size() / 2];
      // With 200 sorted values this picks index 198, the second largest; the median above is index
      // 100, the upper of the two middle ones.
      state.counters["p99_ms"] = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
      state.counters["max_ms"] = latencies.back();
      state.counters["over_1s"] =
          static_cast<double>(std::ranges::count_if(latencies, [](double ms) { return ms > 1000; }));
    }
  }
  fs::remove_all(root);
}
BENCHMARK(BM_DurableCopiesOnALargeHistory)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace rararodar
