// The history page's later show with a large history (Release build; set DISPLAY to an Xvfb display with no other
// program of ours on it; xclip and xdotool must be installed). For each size, 10,000 texts of 200 B and 2,000 texts
// of 30 KB of prose, the program starts on a fresh data folder holding that history; once it is idle the history
// hotkey shows the window on the history page and Escape hides it, then five later shows follow, each 12 s after
// the hide, past the time after which the content of another page is let go. Each show is timed from the hotkey until
// the window's pixels settled (the last change inside it that no other follows within 250 ms): the page with its rows
// drawn whole; and from the window's map until its area first showed that page, the time it stood black or undrawn.
// The pointer rests in the screen's corner, off the window: a row that comes under a resting pointer shows its hover
// tooltip, which is not the page's show. Printed for each size: the first show and the median of the later ones
// against the goal, both figures of each, each show with the moment its window was mapped, and the anonymous memory
// 30 s after the last hide beside the figure before the first show.
// RARARODAR_BENCH_PROGRAM names another build of the program to measure.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/large_text.h"
#include "bench/support/process_memory.h"
#include "driven_program.h"
#include "goal_line.h"
#include "machine_load.h"
#include "prepared_history.h"
#include "resident_program.h"
#include "support/xclip_runner.h"
#include "undrawn_after_map.h"

#ifndef RARARODAR_PROGRAM
#error "RARARODAR_PROGRAM names the program"
#endif

namespace rararodar::bench {
namespace {

using namespace std::chrono_literals;

constexpr double kGoalShowMs = 60;
// How long the window's area may show no page (black on a bare display) between its map and its first frame.
constexpr double kGoalBlackMs = 15;
// What the shows may leave in anonymous memory once the window is hidden and its content let go.
constexpr double kGoalBackAfterShowsMb = 4;
constexpr int kLaterShows = 5;
// The content of another page goes 10 s after a hide; the history page's stays, but for its rows.
constexpr auto kContentReleasedAfterHide = 12s;
constexpr auto kSettledQuiet = 250ms;

struct HistorySize {
  const char* name;  // as printed
  const char* counter;
  int items;
  size_t bytes;
  std::string (*text_of)(int, size_t);
};
constexpr HistorySize kSizes[] = {
    {"10,000 x 200 B", "10000x200B", 10'000, 200, large_text},
    {"2,000 x 30 KB", "2000x30KB", 2'000, 30 * 1024, prose_like_text},
};

bool park_pointer_in_corner() {
  const auto moved = rararodar::test::run_program({"xdotool", "mousemove", "100000", "100000"}, "", false,
                                                  std::chrono::seconds(10));
  return moved && moved->exit_status == 0;
}

void BM_HistoryPageLaterShow(benchmark::State& state) {
  if (!display_ready(state)) return;
  const HistorySize& size = kSizes[state.range(0)];
  auto keyboard = X11DesktopTestClient::open();
  auto screen = X11ScreenChanges::watch();
  if (!keyboard || !screen) return state.SkipWithError("no X display for the keys, or it gives no damage reports");
  if (!park_pointer_in_corner()) return state.SkipWithError("xdotool could not move the pointer");
  const std::string label = std::string("history page ") + size.name;
  const std::string counter = std::string("history_") + size.counter;
  for (auto _ : state) {
    ResidentProgram program;
    if (!start_and_idle(program, program_to_measure(RARARODAR_PROGRAM), state, {},
                        history_of(size.items, size.bytes, size.text_of))) {
      return;
    }
    // A large history's texts are compacted after the start.
    if (!program.wait_until_quiet(2s, 60s)) {
      return state.SkipWithError(("the program did not go quiet after its start (it " + program.how_it_ended() +
                                  "): " + program.messages()).c_str());
    }
    const auto idle = process_memory(program.pid());
    const double load_before = machine_load();
    std::optional<double> first;
    std::optional<double> first_black;
    std::vector<double> later;
    std::vector<double> later_black;
    for (int show = 0; show <= kLaterShows; ++show) {
      if (show > 0) std::this_thread::sleep_for(kContentReleasedAfterHide);
      UndrawnAfterMap undrawn(*screen, Clock::now());
      const auto shown = shown_settled_ms(*keyboard, *screen, kHistoryHotkeyModifiers, kMainHotkeyKey, kSettledQuiet);
      const auto black = shown ? undrawn.finish() : std::nullopt;
      if (shown && !black) {
        return state.SkipWithError(("show " + std::to_string(show + 1) + " of the history page mapped no window " +
                                    "whose area then showed the page it settled on").c_str());
      }
      if (!shown || !hide_by_escape(*keyboard)) {
        return state.SkipWithError(("show " + std::to_string(show + 1) + " of the history page settled on no " +
                                    "pixels, or Escape did not hide it (the program " + program.how_it_ended() +
                                    "): " + program.messages()).c_str());
      }
      if (show == 0) {
        first = shown;
        first_black = black;
      } else {
        later.push_back(*shown);
        later_black.push_back(*black);
      }
      const std::string which = show == 0 ? std::string("first show") : "later show " + std::to_string(show);
      std::printf("  %s, %s: %.1f ms, mapped at %.1f ms and %.1f ms before the page was drawn\n", size.name,
                  which.c_str(), *shown, undrawn.mapped_after().value_or(0), *black);
      std::fflush(stdout);
    }
    const double load = (load_before + machine_load()) / 2;
    std::this_thread::sleep_for(30s);
    const auto after_hide = process_memory(program.pid());
    if (!idle || !after_hide) return state.SkipWithError("the program's memory could not be read");
    std::printf("machine load %.2f\n", load);
    report_against_goal(state, counter + "_first_show_ms", label + " first show", *first, kGoalShowMs, "ms");
    report_against_goal(state, counter + "_later_show_ms", label + " later show", median(later), kGoalShowMs, "ms");
    report_against_goal(state, counter + "_first_show_black_ms",
                        label + " first show, mapped before the page was drawn", *first_black, kGoalBlackMs, "ms");
    report_against_goal(state, counter + "_later_show_black_ms",
                        label + " later show, mapped before the page was drawn", median(later_black), kGoalBlackMs,
                        "ms");
    state.counters[counter + "_later_show_black_longest_ms"] = std::ranges::max(later_black);
    state.counters[counter + "_later_show_slowest_ms"] = std::ranges::max(later);
    state.counters[counter + "_idle_anon_mb"] = idle->anonymous_mb;
    report_against_goal(state, counter + "_hidden_30s_anon_mb", label + " 30 s after the last hide, anonymous",
                        after_hide->anonymous_mb, idle->anonymous_mb + kGoalBackAfterShowsMb, "MB");
    state.counters["load_1min"] = load;
    state.SetIterationTime(median(later) / 1000);
  }
}
BENCHMARK(BM_HistoryPageLaterShow)->DenseRange(0, 1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rararodar::bench
