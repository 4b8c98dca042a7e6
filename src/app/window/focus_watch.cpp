#include "app/window/focus_watch.h"

#include <cstdlib>

namespace rararodar {

FocusWatchEnvironment focus_watch_environment_from_process() {
  return {std::getenv("RARARODAR_TEST_FULL_COMPOSITION") != nullptr,
          std::getenv("RARARODAR_TEST_OWNED_ROOT") != nullptr,
          std::getenv("RARARODAR_DEBUG_FOCUS_WATCH") != nullptr};
}

bool focus_watch_runs(const FocusWatchEnvironment& environment) {
  if (environment.full_composition) return false;
  if (!environment.owned_root) return true;
  return environment.debug_focus_watch;
}

bool focus_watch_tick(FocusWatchState& state, const FocusWatchView& view) {
  if (view.ours || !view.shown) {
    state.was_shown = view.shown;
    return false;
  }
  if (view.current_page == "settings" || !state.was_shown || view.window_drag_blocked ||
      view.other_window_holds_keys) {
    return false;
  }
  state.was_shown = false;
  return true;
}

}  // namespace rararodar
