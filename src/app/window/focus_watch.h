#pragma once

// Hides the main window when the user moves to another program, once the window has had the focus since it
// was shown; never on the settings page, never while a drag is blocked and never while a box or dialog of ours
// (a save dialog) holds the keys: it belongs to the window, which stays behind it while the two pass the
// activation back and forth.

#include <string_view>

namespace rararodar {

struct FocusWatchEnvironment {
  bool full_composition = false;  // RARARODAR_TEST_FULL_COMPOSITION set (any value)
  bool owned_root = false;        // RARARODAR_TEST_OWNED_ROOT set
  bool debug_focus_watch = false;  // RARARODAR_DEBUG_FOCUS_WATCH set
};

FocusWatchEnvironment focus_watch_environment_from_process();
bool focus_watch_runs(const FocusWatchEnvironment& environment);

struct FocusWatchState {
  bool was_shown = false;
};

struct FocusWatchView {
  bool shown = false;
  bool ours = false;  // the active window belongs to this program
  std::string_view current_page;
  bool window_drag_blocked = false;
  bool other_window_holds_keys = false;  // a box, file dialog or wizard of ours is up
};

// One 100 ms tick; true when the window is to be hidden now.
bool focus_watch_tick(FocusWatchState& state, const FocusWatchView& view);

}  // namespace rararodar
