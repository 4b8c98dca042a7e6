// The first show of the real program as a user sees it (Release build; set DISPLAY to an Xvfb display with
// no other program of ours on it; xclip and xdotool must be installed). Ten fresh starts, each on a new data
// folder with the default settings: 15 s after the start the main hotkey is pressed, and the figure is the
// time until the window's pixels on the screen settled (the last change in its area that no other follows
// within 250 ms, from the X server's damage reports), not the program's own frame log. Printed: the median
// of the ten against the goal for the machine's load (52 ms on a quiet machine, 84 ms at a load of 7 or
// more), and each start's figure. A start where the program ended or showed its window by itself is printed
// with what it said and made again, twice at most; a run that stops says which start met what.
// RARARODAR_BENCH_PROGRAM names another build of the program to measure.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "driven_program.h"
#include "goal_line.h"
#include "machine_load.h"
#include "resident_program.h"

#ifndef RARARODAR_PROGRAM
#error "RARARODAR_PROGRAM names the program"
#endif

namespace rararodar::bench {
namespace {

using namespace std::chrono_literals;

constexpr int kStarts = 10;
// A start that the program ended, or where it showed its window by itself, is made again this many times more
// before the run stops: on a loaded machine the notification server can answer the start-up notice too late, and
// the program then shows its window to say the hotkey, as it should.
constexpr int kTriesPerStart = 3;
constexpr double kGoalQuietMs = 52;
constexpr double kGoalLoadedMs = 84;
constexpr auto kAfterStart = 15s;
constexpr auto kQuiet = 250ms;

// One start's figure, or what the start met instead of one (and whether another try may give it).
struct StartOutcome {
  std::optional<double> figure;
  std::string met;
  bool try_again = false;
};

// What a started program printed and the notices the server took from it, for a start that met something.
std::string what_it_said(ResidentProgram& program) {
  const std::string printed = program.messages();
  const std::string notices = program.notices();
  return "; it printed: " + (printed.empty() ? std::string("nothing") : printed) +
         "; notices the server took: " + (notices.empty() ? std::string("none") : notices);
}

StartOutcome first_show_settled(X11DesktopTestClient& keyboard, X11ScreenChanges& screen) {
  ResidentProgram program;
  if (!program.start(program_to_measure(RARARODAR_PROGRAM))) return {.met = "the program did not start"};
  std::this_thread::sleep_for(kAfterStart);
  if (!program.running()) {
    return {.met = "the program " + program.how_it_ended() + what_it_said(program), .try_again = true};
  }
  if (window_shown()) {
    return {.met = "the program showed its window by itself" + what_it_said(program), .try_again = true};
  }
  const auto figure = shown_settled_ms(keyboard, screen, kMainHotkeyModifiers, kMainHotkeyKey, kQuiet);
  if (!figure) {
    return {.met = "the hotkey showed no window, or its pixels did not settle (the program " + program.how_it_ended() +
                   ")" + what_it_said(program)};
  }
  return {.figure = figure};
}

// The start's figure after up to kTriesPerStart tries, each try that met something printed; nothing when none
// gave one (the reason is on `state`).
std::optional<double> start_figure(int start, X11DesktopTestClient& keyboard, X11ScreenChanges& screen,
                                   benchmark::State& state) {
  for (int attempt = 1;; ++attempt) {
    const StartOutcome outcome = first_show_settled(keyboard, screen);
    if (outcome.figure) return outcome.figure;
    char head[64];
    std::snprintf(head, sizeof head, "start %d, try %d (load %.2f): ", start, attempt, machine_load());
    const std::string line = head + outcome.met;
    std::printf("  %s\n", line.c_str());
    std::fflush(stdout);
    if (!outcome.try_again || attempt == kTriesPerStart) {
      state.SkipWithError(line.c_str());
      return std::nullopt;
    }
  }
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
      const auto figure = start_figure(start + 1, *keyboard, *screen, state);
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
