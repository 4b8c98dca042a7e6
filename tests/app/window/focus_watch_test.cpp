/*
 * Feeds the focus watch plain snapshots of the window, one per tick, and checks when it asks for
 * the window to be hidden. FocusWatchState carries was_shown from tick to tick, so the order of
 * the calls decides the answer.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/window/focus_watch.h"

namespace rararodar {
namespace {

TEST(FocusWatch, EnvironmentDecidesWhetherItRuns) {
  // In these rows a true first value rules the watch out; otherwise a true second value does,
  // unless the third is true as well.
  struct Case {
    FocusWatchEnvironment environment;
    bool runs;
  } cases[] = {
      {{false, false, false}, true},  {{false, false, true}, true}, {{false, true, false}, false},
      {{false, true, true}, true},    {{true, false, false}, false}, {{true, true, true}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(focus_watch_runs(c.environment), c.runs)
        << c.environment.full_composition << c.environment.owned_root << c.environment.debug_focus_watch;
  }
}

TEST(FocusWatch, HidesOnlyAfterTheWindowHadTheFocus) {
  FocusWatchState state;
  // Shown while another program keeps the focus: never hidden until it was ours once.
  EXPECT_FALSE(focus_watch_tick(state, {true, false, "home", false}));
  EXPECT_FALSE(focus_watch_tick(state, {true, false, "home", false}));
  EXPECT_FALSE(focus_watch_tick(state, {true, true, "home", false}));
  EXPECT_TRUE(focus_watch_tick(state, {true, false, "home", false}));
  // The hide clears the flag, so the window must gain the focus again before another hide.
  EXPECT_FALSE(state.was_shown);
}

TEST(FocusWatch, SettingsPageBlockedDragAndADialogOfOursKeepTheWindow) {
  struct Case {
    const char* page;
    bool drag_blocked;
    bool dialog_up;
  };
  for (const Case c : {Case{"settings", false, false}, Case{"home", true, false}, Case{"home", false, true}}) {
    FocusWatchState state;
    // This tick has the focus and sets was_shown, so the refusal on the next one can only come
    // from the row's own reason.
    EXPECT_FALSE(focus_watch_tick(state, {true, true, c.page, c.drag_blocked, c.dialog_up}));
    EXPECT_FALSE(focus_watch_tick(state, {true, false, c.page, c.drag_blocked, c.dialog_up}))
        << c.page << c.drag_blocked << c.dialog_up;
    // The flag survives, so the hide can still follow once the reason is gone.
    EXPECT_TRUE(state.was_shown);
  }
  FocusWatchState hidden;
  hidden.was_shown = true;
  // A window that is not showing needs no hide, but the flag is dropped so that the next showing
  // starts afresh.
  EXPECT_FALSE(focus_watch_tick(hidden, {false, false, "home", false}));
  EXPECT_FALSE(hidden.was_shown);
}

}  // namespace
}  // namespace rararodar
