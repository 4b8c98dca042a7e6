// The program's footprint beside its goals (Release build; set DISPLAY to an Xvfb display with no other
// program of ours on it; xclip and xdotool must be installed). Each run starts the real program on a fresh
// data folder:
// - BM_IdleMemory: RSS, PSS and anonymous memory 20 s after the start with the window never shown, and
//   after 1,000 copies by another program. Argument 1 draws with QT_QUICK_BACKEND=rhi, the accelerated scene
//   graph.
// - BM_ShowAndHide: the time from the main hotkey to the window's first change on the screen for the first
//   show and for later ones (the median and the slowest of five, each after the content was let go), beside
//   the time to the program's own frame line (`_log_ms`), which comes before the frame is on the screen; and
//   RSS, PSS and anonymous memory 30 s after the window was shown and hidden, the anonymous figure beside the
//   one before the show.
// - BM_IdleMemoryWithTray: RSS, PSS and anonymous memory 20 s after the start with a tray host on the display
//   (trayer is started when none runs), so the tray icon and the start-up balloon are shown, the window never.
// - BM_LargeHistoryCopies: the growth of anonymous memory over the idle figure once five copies went into a
//   history of 10,000 texts of 200 B or of 2,000 of 30 KB ("after five copies").
// The anonymous figure stands beside RSS because, once idle pages are let go, RSS is mostly file pages that
// stay in the page cache.
// Each goal is printed beside its figure (<figure>_goal). RARARODAR_BENCH_PROGRAM names another build of the
// program to measure, for a figure before and after a change.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/large_text.h"
#include "driven_program.h"
#include "goal_line.h"
#include "prepared_history.h"
#include "platform/global_hotkeys.h"
#include "platform/x11/x11_desktop_test_client.h"
#include "platform/x11/x11_screen_changes.h"
#include "resident_program.h"
#include "support/xclip_runner.h"
#include "tray_host.h"

#ifndef RARARODAR_PROGRAM
#error "RARARODAR_PROGRAM names the program"
#endif

namespace rararodar::bench {
namespace {

using namespace std::chrono_literals;

constexpr int kCopies = 1000;
constexpr double kGoalIdleRssMb = 48;
constexpr double kGoalIdleWithTrayRssMb = 48;
constexpr double kGoalBackAfterHideMb = 10;
// What one show may leave in anonymous memory once the window is hidden and its content let go.
constexpr double kGoalBackAfterShowMb = 4;
constexpr double kGoalFirstShowMs = 150;
constexpr double kGoalLaterShowMs = 50;
constexpr int kLaterShows = 5;
// What a few copies into a large history may leave in anonymous memory once they are written.
constexpr double kGoalGrowthAfterCopiesMb = 1;
constexpr int kLargeHistoryCopies = 5;
constexpr auto kQuietBeforeFigure = 3s;
constexpr auto kAfterCopiesSettled = 15s;
// The content goes 10 s after a hide; a later show after that builds it again.
constexpr auto kContentReleasedAfterHide = 12s;

void BM_IdleMemory(benchmark::State& state) {
  if (!display_ready(state)) return;
  std::vector<std::string> environment;
  if (state.range(0) == 1) environment.push_back("QT_QUICK_BACKEND=rhi");
  for (auto _ : state) {
    ResidentProgram program;
    const auto started = Clock::now();
    if (!start_and_idle(program, program_to_measure(RARARODAR_PROGRAM), state, environment)) return;
    const auto idle = process_memory(program.pid());
    for (int copy = 0; copy < kCopies; ++copy) {
      if (!rararodar::test::xclip_copy("copy " + std::to_string(copy))) {
        state.SkipWithError("a copy failed");
        return;
      }
      std::this_thread::sleep_for(5ms);
    }
    std::this_thread::sleep_for(5s);
    const auto after_copies = process_memory(program.pid());
    if (!idle || !after_copies || window_shown()) {
      state.SkipWithError("the program's memory could not be read, or it showed its window");
      return;
    }
    // The goal is the software scene graph's, the program's own choice.
    if (state.range(0) == 0) {
      report_against_goal(state, "idle_rss_mb", idle->rss_mb, kGoalIdleRssMb, "MB");
    } else {
      state.counters["idle_rss_mb"] = idle->rss_mb;
    }
    state.counters["idle_pss_mb"] = idle->pss_mb;
    state.counters["idle_anon_mb"] = idle->anonymous_mb;
    state.counters["copies_rss_mb"] = after_copies->rss_mb;
    state.counters["copies_pss_mb"] = after_copies->pss_mb;
    state.counters["copies_anon_mb"] = after_copies->anonymous_mb;
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
  }
}
BENCHMARK(BM_IdleMemory)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_IdleMemoryWithTray(benchmark::State& state) {
  TrayHost tray;
  if (!tray.ensure()) {
    state.SkipWithError("no tray host runs and trayer could not show its panel");
    return;
  }
  if (!display_ready(state)) return;
  for (auto _ : state) {
    ResidentProgram program;
    const auto started = Clock::now();
    if (!start_and_idle(program, program_to_measure(RARARODAR_PROGRAM), state)) return;
    const auto idle = process_memory(program.pid());
    if (!idle || window_shown() || program.messages().find("no system tray") != std::string::npos) {
      state.SkipWithError("the memory could not be read, the window showed, or the program found no tray");
      return;
    }
    report_against_goal(state, "idle_with_tray_rss_mb", idle->rss_mb, kGoalIdleWithTrayRssMb, "MB");
    state.counters["idle_with_tray_pss_mb"] = idle->pss_mb;
    state.counters["idle_with_tray_anon_mb"] = idle->anonymous_mb;
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
  }
}
BENCHMARK(BM_IdleMemoryWithTray)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Anonymous memory once five copies of another program were taken into a history of 10,000 texts of 200 B
// (argument 0) or 2,000 texts of 30 KB of prose (argument 1), beside the idle figure before them, once the copies
// are written to the history (the write comes once the history is quiet a few seconds) and the program is idle again.
void BM_LargeHistoryCopies(benchmark::State& state) {
  if (!display_ready(state)) return;
  const bool small_texts = state.range(0) == 0;
  const std::string size = small_texts ? "10,000 x 200 B" : "2,000 x 30 KB";
  const auto history = small_texts ? history_of(10'000, 200) : history_of(2'000, 30 * 1024, bench::prose_like_text);
  for (auto _ : state) {
    ResidentProgram program;
    const auto started = Clock::now();
    if (!start_and_idle(program, program_to_measure(RARARODAR_PROGRAM), state, {}, history)) return;
    if (!program.wait_until_quiet(kQuietBeforeFigure, 60s)) return state.SkipWithError("the start did not go quiet");
    const auto idle = process_memory(program.pid());
    for (int copy = 0; copy < kLargeHistoryCopies; ++copy) {
      if (!rararodar::test::xclip_copy("a copy into a large history " + std::to_string(copy))) {
        return state.SkipWithError("a copy failed");
      }
      std::this_thread::sleep_for(1s);
    }
    if (!program.wait_until_quiet(kQuietBeforeFigure, 60s)) {
      return state.SkipWithError(("the copies did not go quiet (the program " + program.how_it_ended() +
                                  "): " + program.messages()).c_str());
    }
    std::this_thread::sleep_for(kAfterCopiesSettled);
    const auto after_copies = process_memory(program.pid());
    if (!idle || !after_copies || window_shown()) {
      return state.SkipWithError("the program's memory could not be read, or it showed its window");
    }
    const std::string counter = small_texts ? "copies_10000x200B" : "copies_2000x30KB";
    state.counters[counter + "_idle_anon_mb"] = idle->anonymous_mb;
    state.counters[counter + "_anon_mb"] = after_copies->anonymous_mb;
    report_against_goal(state, counter + "_growth_anon_mb", size + " after five copies",
                        after_copies->anonymous_mb - idle->anonymous_mb, kGoalGrowthAfterCopiesMb, "MB");
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
  }
}
BENCHMARK(BM_LargeHistoryCopies)->DenseRange(0, 1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Milliseconds from the main hotkey to the window's first change on the screen, and to the program's frame line.
struct ShowLatency {
  double screen_ms = 0;
  double log_ms = 0;
};

// Presses the main hotkey; nothing when no frame was logged or none reached the window on the screen.
std::optional<ShowLatency> show_by_hotkey(ResidentProgram& program, X11DesktopTestClient& keyboard,
                                          X11ScreenChanges& screen) {
  const auto pressed = Clock::now();
  if (!keyboard.tap(kMainHotkeyModifiers, kMainHotkeyKey)) return std::nullopt;
  const auto frame = program.wait_for_frame_after(pressed, 10s);
  std::optional<uint32_t> window;
  if (!frame || !wait_until([&] { return (window = shown_window()).has_value(); }, 10s)) return std::nullopt;
  // The changes are stamped as they come, so finding the window late does not move the figure.
  const auto on_screen = screen.first_change_in(*window, pressed, 10s);
  if (!on_screen) return std::nullopt;
  return ShowLatency{milliseconds(*on_screen - pressed), milliseconds(*frame - pressed)};
}

void BM_ShowAndHide(benchmark::State& state) {
  if (!display_ready(state)) return;
  auto keyboard = X11DesktopTestClient::open();
  auto screen = X11ScreenChanges::watch();
  if (!keyboard || !screen) {
    state.SkipWithError("no X display for the keys, or it gives no damage reports");
    return;
  }
  for (auto _ : state) {
    ResidentProgram program;
    const auto started = Clock::now();
    if (!start_and_idle(program, program_to_measure(RARARODAR_PROGRAM), state)) return;
    const auto idle = process_memory(program.pid());
    const auto first = show_by_hotkey(program, *keyboard, *screen);
    if (!first || !hide_by_escape(*keyboard)) {
      state.SkipWithError(
          ("the hotkey drew no frame, or Escape did not hide the window: " + program.messages()).c_str());
      return;
    }
    std::this_thread::sleep_for(30s);
    const auto after_hide = process_memory(program.pid());
    // A single show scatters with what else the machine does; the median of a few is the figure.
    std::vector<double> later, later_log;
    for (int show = 0; show < kLaterShows; ++show) {
      if (show > 0) std::this_thread::sleep_for(kContentReleasedAfterHide);
      const auto shown = show_by_hotkey(program, *keyboard, *screen);
      if (!shown || !hide_by_escape(*keyboard)) {
        state.SkipWithError("a later show drew no frame, or Escape did not hide the window");
        return;
      }
      later.push_back(shown->screen_ms);
      later_log.push_back(shown->log_ms);
    }
    if (!idle || !after_hide) {
      state.SkipWithError("the memory could not be read");
      return;
    }
    report_against_goal(state, "first_show_ms", first->screen_ms, kGoalFirstShowMs, "ms");
    state.counters["first_show_log_ms"] = first->log_ms;
    report_against_goal(state, "later_show_ms", median(later), kGoalLaterShowMs, "ms");
    state.counters["later_show_log_ms"] = median(later_log);
    state.counters["later_show_slowest_ms"] = std::ranges::max(later);
    state.counters["idle_rss_mb"] = idle->rss_mb;
    state.counters["idle_anon_mb"] = idle->anonymous_mb;
    report_against_goal(state, "hidden_30s_rss_mb", after_hide->rss_mb, idle->rss_mb + kGoalBackAfterHideMb, "MB");
    state.counters["hidden_30s_pss_mb"] = after_hide->pss_mb;
    report_against_goal(state, "hidden_30s_anon_mb", after_hide->anonymous_mb,
                        idle->anonymous_mb + kGoalBackAfterShowMb, "MB");
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
  }
}
BENCHMARK(BM_ShowAndHide)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Anonymous memory 30 s after one show of the history page and its hide, beside the figure before it, over 2,000
// texts of 30 KB of each kind (argument 0, 1, 2: prose, source code, base64).
void BM_LargeHistoryShowAndHide(benchmark::State& state) {
  if (!display_ready(state)) return;
  const bench::LargeTextKind& kind = bench::kLargeTextKinds[state.range(0)];
  auto keyboard = X11DesktopTestClient::open();
  if (!keyboard) return state.SkipWithError("no X display for the keys");
  for (auto _ : state) {
    ResidentProgram program;
    const auto started = Clock::now();
    if (!start_and_idle(program, program_to_measure(RARARODAR_PROGRAM), state, {}, history_of(2'000, 30 * 1024, kind.text))) return;
    const auto idle = process_memory(program.pid());
    if (!keyboard->tap(kHistoryHotkeyModifiers, kMainHotkeyKey) ||
        !wait_until([] { return window_shown(); }, 20s) || !hide_by_escape(*keyboard)) {
      return state.SkipWithError(("the history hotkey showed nothing, or Escape did not hide it: " + program.messages()).c_str());
    }
    std::this_thread::sleep_for(30s);
    const auto after_hide = process_memory(program.pid());
    if (!idle || !after_hide) return state.SkipWithError("the memory could not be read");
    const std::string prefix = kind.name;
    state.counters[prefix + "_idle_anon_mb"] = idle->anonymous_mb;
    report_against_goal(state, prefix + "_hidden_30s_anon_mb", after_hide->anonymous_mb,
                        idle->anonymous_mb + kGoalBackAfterShowMb, "MB");
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
  }
}
BENCHMARK(BM_LargeHistoryShowAndHide)->DenseRange(0, 2)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace rararodar::bench
