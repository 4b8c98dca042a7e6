// The first show of the real program as a user sees it (Release build; set DISPLAY to an Xvfb display with
// no other program of ours on it; xclip and xdotool must be installed). Ten fresh starts, each on a new data
// folder with the default settings: 15 s after the start the main hotkey is pressed, and the figure is the
// time until the window's pixels on the screen settled (the last change in its area that no other follows
// within 250 ms, from the X server's damage reports), not the program's own frame log. Printed: the median
// of the ten against the goal for the machine's load (52 ms on a quiet machine, 84 ms at a load of 7 or
// more), and each start's figure. RARARODAR_BENCH_PROGRAM names another build of the program to measure.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

#include "goal_line.h"
#include "machine_load.h"
#include "platform/global_hotkeys.h"
#include "platform/x11/x11_desktop_test_client.h"
#include "platform/x11/x11_screen_changes.h"
#include "resident_program.h"
#include "support/xclip_runner.h"

#ifndef RARARODAR_PROGRAM
#error "RARARODAR_PROGRAM names the program"
#endif

namespace rararodar::bench {
namespace {

using namespace std::chrono_literals;

constexpr int kStarts = 10;
constexpr double kGoalQuietMs = 52;
constexpr double kGoalLoadedMs = 84;
constexpr auto kAfterStart = 15s;
constexpr auto kQuiet = 250ms;
// Ctrl + Shift + V, the main hotkey of a fresh data folder, in hotkey key codes.
constexpr uint32_t kMainHotkeyKey = 'V';

std::optional<double> first_show_settled(X11DesktopTestClient& keyboard, X11ScreenChanges& screen,
                                         benchmark::State& state) {
  ResidentProgram program;
  if (!program.start(program_to_measure(RARARODAR_PROGRAM))) {
    state.SkipWithError("the program did not start");
    return std::nullopt;
  }
  std::this_thread::sleep_for(kAfterStart);
  if (!program.running() || window_shown()) {
    state.SkipWithError(("the program ended, or showed its window at start: " + program.messages()).c_str());
    return std::nullopt;
  }
  const auto pressed = Clock::now();
  if (!keyboard.tap(kModControl | kModShift, kMainHotkeyKey)) {
    state.SkipWithError("the hotkey could not be pressed");
    return std::nullopt;
  }
  std::optional<uint32_t> window;
  if (!wait_until([&] { return (window = shown_window()).has_value(); }, 10s)) {
    state.SkipWithError(("the hotkey showed no window: " + program.messages()).c_str());
    return std::nullopt;
  }
  // The changes are stamped as they come, so finding the window late does not move the figure.
  const auto settled = screen.settled_in(*window, pressed, kQuiet, 10s);
  if (!settled) {
    state.SkipWithError("the window's pixels did not settle");
    return std::nullopt;
  }
  return std::chrono::duration<double, std::milli>(*settled - pressed).count();
}

void BM_FirstShowSettled(benchmark::State& state) {
  std::this_thread::sleep_for(3s);  // a display whose clients just left can refuse new ones for a moment
  auto keyboard = X11DesktopTestClient::open();
  auto screen = X11ScreenChanges::watch();
  if (!rararodar::test::xclip_copy("before the program starts") || window_shown() || !keyboard || !screen) {
    state.SkipWithError("no X display for xclip and the keys, no damage reports, or a window of ours is shown");
    return;
  }
  for (auto _ : state) {
    const double load_before = machine_load();
    std::vector<double> figures;
    for (int start = 0; start < kStarts; ++start) {
      const auto figure = first_show_settled(*keyboard, *screen, state);
      if (!figure) return;
      figures.push_back(*figure);
      std::printf("  start %d: %.1f ms (load %.2f)\n", start + 1, *figure, machine_load());
      std::fflush(stdout);
    }
    std::ranges::sort(figures);
    const double median = (figures[kStarts / 2 - 1] + figures[kStarts / 2]) / 2;
    const double load = (load_before + machine_load()) / 2;
    std::printf("machine load %.2f\n", load);
    report_against_goal(state, "first_show_settled_ms", median, goal_at_load(load, kGoalQuietMs, kGoalLoadedMs),
                        "ms");
    state.counters["first_show_slowest_ms"] = figures.back();
    state.counters["load_1min"] = load;
    state.SetIterationTime(median / 1000);
  }
}
BENCHMARK(BM_FirstShowSettled)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rararodar::bench
