// A search keystroke on the real program at scale (Release build; set DISPLAY to an Xvfb display with no other
// program of ours on it; xclip and xdotool must be installed). The program starts on a fresh data folder whose
// history.json holds 10,000 texts of 200 B (a hundred, for what a keystroke costs at any size), or numbered
// texts (10,000 of 200 B, 2,000 of 30 KB) for the keys that keep a tenth of the rows;
// the history hotkey shows the window on the history page with the search field taking the keys, and each
// typed key is timed from the key until the window's pixels change on the X server: letters that narrow the
// list and BackSpaces that widen it again, several rounds. Counters: the mean and the slowest keystroke, each
// for narrowing and widening, and anonymous memory beside RSS after the keystrokes. RARARODAR_BENCH_PROGRAM
// names another build of the program to measure, for a figure before and after a change.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "goal_line.h"
#include "platform/global_hotkeys.h"
#include "platform/x11/x11_desktop_test_client.h"
#include "platform/x11/x11_screen_changes.h"
#include "prepared_history.h"
#include "resident_program.h"
#include "support/xclip_runner.h"

#ifndef RARARODAR_PROGRAM
#error "RARARODAR_PROGRAM names the program"
#endif

namespace rararodar::bench {
namespace {

using namespace std::chrono_literals;

constexpr double kGoalKeystrokeMs = 50;
constexpr int kRounds = 4;
// Each letter keeps fewer of the prepared texts: "r" most, "re" fewer, "rep" a third.
constexpr uint32_t kNarrowingKeys[] = {'R', 'E', 'P'};
// The texts begin "item" and their number in five digits (10,000 texts) or four (2,000): "item0" keeps every one of
// 10,000 and "item05" a tenth; of 2,000, "item0" keeps half and "item00" a tenth of those.
constexpr uint32_t kItemKeys[] = {'I', 'T', 'E', 'M', '0'};
constexpr uint32_t kTenthKey10k = '5';
constexpr uint32_t kTenthKey2k = '0';
constexpr uint32_t kBackSpaceKey = 8;
// Ctrl + Shift + Alt + V, the history hotkey of a fresh data folder, in hotkey key codes.
constexpr uint32_t kHistoryHotkeyKey = 'V';
// Keys come apart as a user types them, and soon enough after the last one that the text cursor, whose blink
// restarts with each key, does not blink between a key and its frame.
constexpr auto kBetweenKeys = 150ms;

// A text that begins with its number, padded to the digits of the largest: "item00042 " and a large text's words.
template <int Digits>
std::string numbered_text(int number, size_t bytes) {
  char head[24];
  std::snprintf(head, sizeof head, "item%0*d ", Digits, number);
  return head + bench::large_text(number, bytes > 16 ? bytes - 16 : 0);
}

double milliseconds(Clock::duration span) { return std::chrono::duration<double, std::milli>(span).count(); }

// Milliseconds from the key to the window's first change on the screen; nothing when none came.
std::optional<double> timed_key(X11DesktopTestClient& keyboard, X11ScreenChanges& screen, uint32_t window,
                                uint32_t key) {
  const auto pressed = Clock::now();
  if (!keyboard.tap(0, key)) return std::nullopt;
  const auto changed = screen.first_change_in(window, pressed, 5s);
  if (!changed) return std::nullopt;
  std::this_thread::sleep_for(kBetweenKeys);
  return milliseconds(*changed - pressed);
}

struct Keystrokes {
  std::vector<double> narrowing;
  std::vector<double> widening;
  std::vector<double> tenth;  // keys that keep a tenth of the rows, and the BackSpaces that bring them back
};

void report(benchmark::State& state, const std::string& name, const std::vector<double>& figures) {
  const double mean = std::accumulate(figures.begin(), figures.end(), 0.0) / static_cast<double>(figures.size());
  report_against_goal(state, name + "_ms", std::ranges::max(figures), kGoalKeystrokeMs, "ms");
  state.counters[name + "_ms_mean"] = mean;
}

void BM_SearchKeystroke(benchmark::State& state) {
  auto keyboard = X11DesktopTestClient::open();
  auto screen = X11ScreenChanges::watch();
  if (!keyboard || !screen || !rararodar::test::xclip_copy("before the program starts") || window_shown()) {
    state.SkipWithError("no X display for the keys or its damage reports, or a window of the program is shown");
    return;
  }
  for (auto _ : state) {
    ResidentProgram program;
    const auto started = Clock::now();
    const int items = static_cast<int>(state.range(0));
    const size_t bytes = items == 2'000 ? 30 * 1024 : 200;
    const auto text_of = state.range(1) == 0 ? bench::large_text : items >= 10'000 ? numbered_text<5> : numbered_text<4>;
    if (!program.start(program_to_measure(RARARODAR_PROGRAM), {}, history_of(items, bytes, text_of))) {
      state.SkipWithError("the program did not start");
      return;
    }
    // The history is read at the start; the hotkey is tried until the window shows.
    std::optional<uint32_t> window;
    const bool shown = wait_until(
        [&] {
          if (!program.running()) return true;
          if ((window = shown_window())) return true;
          keyboard->tap(kModControl | kModShift | kModAlt, kHistoryHotkeyKey);
          std::this_thread::sleep_for(2s);
          return (window = shown_window()).has_value();
        },
        60s);
    if (!shown || !window) {
      state.SkipWithError(("the history hotkey did not show the window: " + program.messages()).c_str());
      return;
    }
    std::this_thread::sleep_for(3s);
    Keystrokes keystrokes;
    for (int round = 0; round < kRounds; ++round) {
      // The first letter after the show only restarts the cursor's blink; it is typed, not counted.
      for (size_t at = 0; at < std::size(kNarrowingKeys); ++at) {
        const auto taken = timed_key(*keyboard, *screen, *window, kNarrowingKeys[at]);
        if (!taken) {
          state.SkipWithError("a typed letter changed nothing on the screen");
          return;
        }
        if (round > 0 || at > 0) keystrokes.narrowing.push_back(*taken);
      }
      for (size_t at = 0; at < std::size(kNarrowingKeys); ++at) {
        const auto taken = timed_key(*keyboard, *screen, *window, kBackSpaceKey);
        if (!taken) {
          state.SkipWithError("a BackSpace changed nothing on the screen");
          return;
        }
        keystrokes.widening.push_back(*taken);
      }
    }
    if (state.range(1) != 0) {
      // "item0", then the key that keeps a tenth, and back: the first four letters keep every row.
      const uint32_t tenth_key = state.range(0) >= 10'000 ? kTenthKey10k : kTenthKey2k;
      for (int round = 0; round < kRounds; ++round) {
        for (const uint32_t key : kItemKeys) {
          if (!timed_key(*keyboard, *screen, *window, key)) return state.SkipWithError("a typed letter changed nothing");
        }
        for (const uint32_t key : {tenth_key, kBackSpaceKey}) {
          const auto taken = timed_key(*keyboard, *screen, *window, key);
          if (!taken) return state.SkipWithError("a key that narrows by a tenth changed nothing on the screen");
          keystrokes.tenth.push_back(*taken);
        }
        for (size_t at = 0; at < std::size(kItemKeys); ++at) {
          if (!timed_key(*keyboard, *screen, *window, kBackSpaceKey)) return state.SkipWithError("a BackSpace changed nothing");
        }
      }
    }
    const auto memory = process_memory(program.pid());
    if (!memory || !program.running()) {
      state.SkipWithError("the program's memory could not be read");
      return;
    }
    report(state, "narrowing_keystroke", keystrokes.narrowing);
    report(state, "widening_keystroke", keystrokes.widening);
    if (!keystrokes.tenth.empty()) report(state, "tenth_keystroke", keystrokes.tenth);
    state.counters["rss_mb"] = memory->rss_mb;
    state.counters["anon_mb"] = memory->anonymous_mb;
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
  }
}
// Arguments: the rows (10,000 of 200 B, 2,000 of 30 KB, 100 of 200 B) and whether the texts are numbered for the
// keys that narrow by a tenth.
BENCHMARK(BM_SearchKeystroke)
    ->Args({10'000, 0})
    ->Args({100, 0})
    ->Args({10'000, 1})
    ->Args({2'000, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace rararodar::bench
