// Capture by the real program on a quiet and on a busy machine (set DISPLAY to an Xvfb display; xclip must be
// installed). The program starts as the user starts it, on a fresh home; a copier starts 200 xclip copies 50,
// 20 or 10 ms apart, and an observer of its own counts the real owner changes and how long each lasted (server
// time). Loaded runs keep one busy thread per core at normal priority for the whole burst. Reported: the copies
// the program's history holds afterwards of the 200, beside the changes that lasted 2 ms or more (each also as
// a share of the 200); the share of the long-lived changes stored beside its goal; items out of order or
// stored twice; the program's CPU time for the burst (and its UI thread's), the load average at its end, and
// its RSS beside its anonymous memory once the bursts are stored.
// The share is stored copies over long-lived changes: a change shorter than 2 ms that was still stored counts
// too, so it can pass 100 %. RARARODAR_BENCH_PROGRAM names another build of the program to measure in place
// of this one.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "copy_burst.h"
#include "resident_program.h"
#include "platform/x11/x11_test_peer.h"
#include "support/xclip_runner.h"

#ifndef RARARODAR_PROGRAM
#error "RARARODAR_PROGRAM names the program"
#endif
#ifndef RARARODAR_GRID_COPIER
#error "RARARODAR_GRID_COPIER names the copier program"
#endif

namespace rararodar::bench {
namespace {
namespace fs = std::filesystem;

constexpr int copies = 200;
// The share of the changes that lasted 2 ms or more that must be stored: all of them on a quiet machine, 95 %
// at 50 and 20 ms on a busy one; 10 ms on a busy machine is measured only.
double goal_percent(int spacing_ms, bool loaded) {
  if (!loaded) return 100;
  return spacing_ms >= 20 ? 95 : 0;
}

// One busy thread per core at normal priority, as a machine compiling or rendering would be.
class CpuLoad {
 public:
  CpuLoad() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned index = 0; index < cores; ++index) {
      threads_.emplace_back([this] {
        std::uint64_t value = 1;
        while (!stop_.load(std::memory_order_relaxed)) value = value * 6364136223846793005ull + 1442695040888963407ull;
        sink_.fetch_add(value, std::memory_order_relaxed);
      });
    }
  }
  ~CpuLoad() {
    stop_.store(true);
    for (auto& thread : threads_) thread.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> sink_{0};
  std::vector<std::thread> threads_;
};

// User and system time so far of the process, or of one of its threads (the UI thread's id is the process's).
double cpu_seconds_of(pid_t pid, std::optional<pid_t> thread = std::nullopt) {
  std::ifstream file("/proc/" + std::to_string(pid) + (thread ? "/task/" + std::to_string(*thread) : "") + "/stat");
  std::string text;
  std::getline(file, text);
  // The name in parentheses may hold spaces: the fields are counted from its end.
  const auto name_end = text.rfind(')');
  if (name_end == std::string::npos) return 0;
  std::istringstream fields(text.substr(name_end + 2));
  std::string field;
  double user = 0, system = 0;
  for (int index = 3; index <= 15 && fields >> field; ++index) {
    if (index == 14) user = std::stod(field);
    if (index == 15) system = std::stod(field);
  }
  return (user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double load_average() {
  std::ifstream file("/proc/loadavg");
  double one_minute = 0;
  file >> one_minute;
  return one_minute;
}

std::string read_whole(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The texts of the history's items, oldest first (the file lists the newest first).
std::vector<std::string> stored_texts(const fs::path& history) {
  auto document = nlohmann::json::parse(read_whole(history), nullptr, false);
  std::vector<std::string> texts;
  if (!document.is_array()) return texts;
  for (auto item = document.rbegin(); item != document.rend(); ++item) {
    const auto data = item->find("OriginalClipboardData");
    if (data == item->end() || !data->is_object()) continue;
    const auto text = data->find("TextData");
    if (text != data->end() && text->is_string()) texts.push_back(text->get<std::string>());
  }
  return texts;
}

bool holds_text(const fs::path& history, const std::string& wanted) {
  for (const auto& text : stored_texts(history)) {
    if (text == wanted) return true;
  }
  return false;
}

// Waits until the file has not changed for `quiet`, at most `limit`.
void wait_until_unchanged(const fs::path& path, std::chrono::milliseconds quiet, std::chrono::seconds limit) {
  const auto end = Clock::now() + limit;
  std::string last = read_whole(path);
  auto changed_at = Clock::now();
  while (Clock::now() < end && Clock::now() - changed_at < quiet) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    std::string now = read_whole(path);
    if (now != last) {
      last = std::move(now);
      changed_at = Clock::now();
    }
  }
}

// A fresh home whose settings keep every copy of a burst, and a runtime folder of its own.
std::vector<std::string> prepare_home(const fs::path& home) {
  fs::create_directories(home / "data" / "Rararodar");
  std::ofstream(home / "data" / "Rararodar" / "settings.json") << R"({"MaxHistoryItems": 1000})";
  fs::create_directories(home / "run");
  ::chmod((home / "run").c_str(), 0700);
  return {"XDG_RUNTIME_DIR=" + (home / "run").string()};
}

void BM_CaptureOnABusyMachine(benchmark::State& state) {
  const int spacing_ms = static_cast<int>(state.range(0));
  const bool loaded = state.range(1) != 0;
  if (!rararodar::test::xclip_copy("before the program starts")) {
    state.SkipWithError("xclip cannot reach an X display");
    return;
  }
  auto observer = X11TestPeer::start();
  ResidentProgram program;
  // Another build of the program can be measured side by side with this one.
  if (!observer || !program.start(program_to_measure(RARARODAR_PROGRAM), {}, prepare_home)) {
    state.SkipWithError("the observer or the program did not start");
    return;
  }
  const fs::path history = program.home() / "data" / "Rararodar" / "history.json";
  // Ready once a first copy is in its history.
  const auto ready_limit = Clock::now() + std::chrono::seconds(30);
  bool ready = false;
  while (!ready && Clock::now() < ready_limit && program.running()) {
    (void)rararodar::test::xclip_copy("ready");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ready = holds_text(history, "ready");
  }
  if (!ready) {
    state.SkipWithError(("the program did not capture: " + program.messages()).c_str());
    return;
  }
  int run = 0;
  double stored = 0, lived = 0, out_of_order = 0, twice = 0, load = 0, cpu = 0, ui_cpu = 0;
  for (auto _ : state) {
    const std::string prefix = "busy" + std::to_string(spacing_ms) + "-" + std::to_string(run++);
    const std::size_t seen_before = observer->clipboard_owner_change_times().size();
    const auto started = Clock::now();
    const double cpu_before = cpu_seconds_of(program.pid());
    const double ui_cpu_before = cpu_seconds_of(program.pid(), program.pid());
    {
      std::optional<CpuLoad> cpu_load;
      if (loaded) {
        cpu_load.emplace();
        std::this_thread::sleep_for(std::chrono::seconds(1));  // the load average starts to rise
      }
      if (!run_grid_copier(RARARODAR_GRID_COPIER, spacing_ms, copies, prefix)) {
        state.SkipWithError("the copier failed");
        return;
      }
      load = load_average();
    }
    // Past the quiet time after which the journal goes into history.json.
    wait_until_unchanged(history, std::chrono::seconds(7), std::chrono::seconds(60));
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
    cpu += cpu_seconds_of(program.pid()) - cpu_before;
    ui_cpu += cpu_seconds_of(program.pid(), program.pid()) - ui_cpu_before;
    std::vector<std::uint32_t> times = observer->clipboard_owner_change_times();
    times.erase(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(seen_before));
    lived += long_lived_changes(times);
    const StoredCopies figures = count_stored_copies(stored_texts(history), prefix);
    stored += figures.ours;
    out_of_order += figures.out_of_order;
    twice += figures.twice;
  }
  // What the program holds once the bursts are stored.
  const std::optional<ProcessMemory> memory = process_memory(program.pid());
  const double share = lived > 0 ? 100 * stored / lived : 0;
  const double goal = goal_percent(spacing_ms, loaded);
  using Counter = benchmark::Counter;
  const std::string capture = report_capture(state, stored, lived, copies);
  state.counters["stored_pct"] = share;
  state.counters["goal_pct"] = goal;
  state.counters["out_of_order"] = Counter(out_of_order, Counter::kAvgIterations);
  state.counters["twice"] = Counter(twice, Counter::kAvgIterations);
  state.counters["load_avg"] = load;
  state.counters["program_cpu_s"] = Counter(cpu, Counter::kAvgIterations);
  if (memory) {
    state.counters["after_rss_mb"] = memory->rss_mb;
    state.counters["after_anon_mb"] = memory->anonymous_mb;
  }
  state.counters["ui_thread_cpu_s"] = Counter(ui_cpu, Counter::kAvgIterations);
  const double runs = static_cast<double>(state.iterations());
  std::printf(
      "capture %d ms %s (load average %.1f, program CPU %.2f s, UI thread %.2f s): %s; stored of lived: measured "
      "%.1f%% / goal %s\n",
      spacing_ms, loaded ? "loaded" : "quiet", load, cpu / runs, ui_cpu / runs, capture.c_str(), share,
      goal > 0 ? (std::to_string(static_cast<int>(goal)) + "%").c_str() : "none");
}
BENCHMARK(BM_CaptureOnABusyMachine)
    ->ArgNames({"spacing_ms", "loaded"})
    ->ArgsProduct({{50, 20, 10}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace rararodar::bench
