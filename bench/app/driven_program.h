#pragma once

// The program's window driven as a user does, for the benchmarks that start the real program: a hotkey shows it,
// Escape hides it, and the figure of a show is read from the X server's damage reports.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/global_hotkeys.h"
#include "platform/x11/x11_desktop_test_client.h"
#include "platform/x11/x11_screen_changes.h"
#include "resident_program.h"
#include "support/xclip_runner.h"

namespace rararodar::bench {

// The main hotkey of a fresh data folder, Ctrl + Shift + V; with Alt, the history hotkey. In hotkey key codes.
inline constexpr uint32_t kMainHotkeyKey = 'V';
inline constexpr uint32_t kMainHotkeyModifiers = kModControl | kModShift;
inline constexpr uint32_t kHistoryHotkeyModifiers = kModControl | kModShift | kModAlt;
inline constexpr uint32_t kEscapeKey = 27;

inline double milliseconds(Clock::duration span) { return std::chrono::duration<double, std::milli>(span).count(); }

// The middle figure (the upper one of the two middle ones of an even count).
inline double median(std::vector<double> figures) {
  std::ranges::sort(figures);
  return figures[figures.size() / 2];
}

// Whether the display takes a new client and shows no window of ours; false with the reason on `state`.
inline bool display_ready(benchmark::State& state) {
  // Right after the clients of an earlier run went away the display can refuse new ones for a moment.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  if (!rararodar::test::xclip_copy("before the program starts") || window_shown()) {
    state.SkipWithError("xclip cannot reach an X display, or a window of the program is already shown");
    return false;
  }
  return true;
}

// Starts `program` (with `environment` and `prepare_home`) and lets it settle 20 s: start-up lets go of the pages it
// ran once 2 s and 12 s after it is ready, so what follows has idle time behind the last release. False (with the
// reason on `state`) when it did not stay up.
inline bool start_and_idle(ResidentProgram& program, const std::string& path, benchmark::State& state,
                           const std::vector<std::string>& environment = {},
                           const ResidentProgram::HomePreparation& prepare_home = {}) {
  if (!program.start(path, environment, prepare_home)) {
    state.SkipWithError("the program did not start");
    return false;
  }
  std::this_thread::sleep_for(std::chrono::seconds(20));
  if (!program.running()) {
    state.SkipWithError(("the program " + program.how_it_ended() + " at start: " + program.messages()).c_str());
    return false;
  }
  return true;
}

// Hides the shown window with Escape a second after it showed; false when it stayed.
inline bool hide_by_escape(X11DesktopTestClient& keyboard) {
  std::this_thread::sleep_for(std::chrono::seconds(1));
  return keyboard.tap(0, kEscapeKey) && wait_until([] { return !window_shown(); }, std::chrono::seconds(10));
}

// Milliseconds from pressing the hotkey `modifiers` + `key` until the window's pixels settled (the last change
// inside it that no other follows within `quiet`): the window drawn whole. Nothing when no window showed or its
// pixels did not settle.
inline std::optional<double> shown_settled_ms(X11DesktopTestClient& keyboard, X11ScreenChanges& screen,
                                              uint32_t modifiers, uint32_t key, std::chrono::milliseconds quiet) {
  const auto pressed = Clock::now();
  if (!keyboard.tap(modifiers, key)) return std::nullopt;
  std::optional<uint32_t> window;
  if (!wait_until([&] { return (window = shown_window()).has_value(); }, std::chrono::seconds(10))) {
    return std::nullopt;
  }
  // The changes are stamped as they come, so finding the window late does not move the figure.
  const auto settled = screen.settled_in(*window, pressed, quiet, std::chrono::seconds(10));
  if (!settled) return std::nullopt;
  return milliseconds(*settled - pressed);
}

}  // namespace rararodar::bench
