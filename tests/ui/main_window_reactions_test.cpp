// The main window's change reactions, seen from outside: write properties as the logic and the pages
// do, let the event loop turn, read what the reactions did.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <functional>

#include "offscreen_window.h"

namespace rararodar {
namespace {

using test::OffscreenMainWindow;

// Posted events and the timers a change starts (a focus handed on a moment later) have all run.
void settle() { test::settle_windows(); }

using Step = std::function<void(OffscreenMainWindow&)>;

// Writes nothing by itself: the returned step makes the write when a test runs it, on the window
// passed in. That lets a table hold its steps before any window exists. The step keeps `name` as a
// bare pointer, so the name must outlive it, as the string literals used here do.
Step set(const char* name, QVariant value) {
  return [name, value](OffscreenMainWindow& main) { main.set_root_property(name, value); };
}

// The history page's selection lives on the page's own model.
Step select_history_row(int index) {
  // The cases using this list no history rows, so the index alone is what the reactions respond
  // to: 5 stands for no real row there.
  return [index](OffscreenMainWindow& main) { main.facade().history_page().set_history_selected_index(index); };
}

// `a`, then the reactions, then `b`: for states that the reactions to `a` would otherwise undo.
Step then(Step a, Step b) {
  // Settles between the two steps but not after `b`; the caller does that. Example: writing
  // "Snippet saved." shows the notification, and only after that reaction does the hiding write
  // come. With `both`, the hiding write would come first and the pending reaction would show the
  // notification again.
  return [a, b](OffscreenMainWindow& main) {
    a(main);
    settle();
    b(main);
  };
}

// Runs both steps with no turn of the event loop between them, so the reactions see only where the
// two writes end. Selecting row 5 and then row 3, from row 3, therefore counts as no change.
// Nested calls chain three writes.
Step both(Step a, Step b) {
  return [a, b](OffscreenMainWindow& main) {
    a(main);
    b(main);
  };
}

// Each case runs the same path on a window of its own: `before`, settle, `change`, settle, then
// one property is read. A case checks a single property, so a change with two effects takes two
// cases, as the closing of the stored snippet's editor does.
TEST(MainWindowReactions, ReactionTable) {
  struct Case {
    const char* description;
    Step before;  // settled before the change, so it never triggers anything itself
    // Must hold a step: unlike `before`, it is called without a check, and calling an empty
    // std::function throws.
    Step change;
    // A property of the window's root, except "palette_color_scheme", which the loop reads from
    // the palette object.
    const char* property;
    QVariant expected;
  };
  // Has to match the prompt the window's reaction knows, character for character: a text such as
  // "Snippet saved." shows the notification instead of hiding it.
  const QString idle = QString::fromUtf8("メニューから操作を選んでください。");
  // Where the expected value could also be the starting one, `before` often moves it away first:
  // the empty provider starts from "Anthropic", so index 0 has to come from the change. The
  // saturation case starts at 2147483647, the largest signed 32-bit value, where counting one more
  // would overflow.
  const std::vector<Case> cases = {
      {"a page change hides the notification", set("notification_visible", true), set("current_page", "history"),
       "notification_visible", false},
      {"writing the same page keeps it", set("notification_visible", true), set("current_page", "home"),
       "notification_visible", true},
      {"a new status shows it", {}, set("status_text", "Snippet saved."), "notification_visible", true},
      {"the idle prompt hides it", both(set("status_text", "Snippet saved."), set("notification_visible", true)),
       set("status_text", idle), "notification_visible", false},
      {"the other idle prompt hides it",
       both(set("status_text", "Snippet saved."), set("notification_visible", true)),
       set("status_text", QString::fromUtf8("変換またはスマート定型文を選んでください。")), "notification_visible", false},
      {"an empty status hides it", both(set("status_text", "Snippet saved."), set("notification_visible", true)),
       set("status_text", ""), "notification_visible", false},
      {"the same status again shows nothing",
       then(set("status_text", "Snippet saved."), set("notification_visible", false)),
       set("status_text", "Snippet saved."), "notification_visible", false},
      {"theme Dark", {}, set("theme_mode", "Dark"), "palette_color_scheme", 1},
      {"theme Light", {}, set("theme_mode", "Light"), "palette_color_scheme", 2},
      {"theme in another case follows the system", set("theme_mode", "Light"), set("theme_mode", "dark"),
       "palette_color_scheme", 0},
      {"provider OpenAI", {}, set("ai_text_provider_name", "OpenAI"), "ai_text_provider_index", 1},
      {"provider Ollama", {}, set("ai_text_provider_name", "Ollama"), "ai_text_provider_index", 3},
      {"provider empty", set("ai_text_provider_name", "Anthropic"), set("ai_text_provider_name", ""),
       "ai_text_provider_index", 0},
      {"theme name Dark", {}, set("theme_name", "Dark"), "theme_index", 2},
      {"theme name Light", {}, set("theme_name", "Light"), "theme_index", 1},
      {"theme name System", set("theme_name", "Dark"), set("theme_name", "System"), "theme_index", 0},
      {"closing the custom AI editor on settings after an edit",
       both(both(set("current_page", "settings"), set("custom_ai_editor_visible", true)),
            set("custom_ai_editor_command_id", "c-9")),
       set("custom_ai_editor_visible", false), "settings_focus_target", "custom-ai-edit-c-9"},
      // The licence dialog holds the page's focus timer, which would otherwise take the target at once.
      {"closing the custom AI editor on settings after a new command",
       both(both(set("current_page", "settings"), set("license_dialog_visible", true)),
            set("custom_ai_editor_visible", true)),
       set("custom_ai_editor_visible", false), "settings_focus_target", "custom-ai-add"},
      {"closing the custom AI editor elsewhere",
       both(set("current_page", "history"), set("custom_ai_editor_visible", true)),
       set("custom_ai_editor_visible", false), "settings_focus_target", ""},
      {"closing the macro editor on settings for a stored macro",
       both(both(set("current_page", "settings"), set("macro_editor_visible", true)),
            set("macro_editor_definition_id", "m-2")),
       set("macro_editor_visible", false), "settings_focus_target", "macro-edit-m-2"},
      // The licence dialog holds the page's focus timer, which would otherwise take the target at once.
      {"closing the macro editor on settings for a new macro",
       both(both(set("current_page", "settings"), set("license_dialog_visible", true)),
            set("macro_editor_visible", true)),
       set("macro_editor_visible", false), "settings_focus_target", "macro-add"},
      {"opening the macro editor counts a generation", {}, set("macro_editor_visible", true),
       "macro_authoring_generation", 1},
      {"opening the macro editor touches no focus target", set("current_page", "settings"),
       set("macro_editor_visible", true), "settings_focus_target", ""},
      {"the generation saturates", set("macro_authoring_generation", 2147483647), set("macro_editor_visible", true),
       "macro_authoring_generation", 2147483647},
      {"closing the macro editor ends the host API reference",
       both(set("macro_editor_visible", true), set("host_api_dialog_visible", true)),
       set("macro_editor_visible", false), "host_api_dialog_visible", false},
      {"closing the macro editor drops a pending focus return",
       both(set("macro_editor_visible", true), set("host_api_button_focus_request", true)),
       set("macro_editor_visible", false), "host_api_button_focus_request", false},
      {"closing the snippet editor of a stored snippet targets its row",
       both(set("snippet_editor_visible", true), set("snippet_editor_id", "s-5")), set("snippet_editor_visible", false),
       "snippet_dialog_target_id", "s-5"},
      {"... in edit mode", both(set("snippet_editor_visible", true), set("snippet_editor_id", "s-5")),
       set("snippet_editor_visible", false), "snippet_dialog_mode", "edit"},
      {"closing the editor of a new snippet asks for the new button", set("snippet_editor_visible", true),
       set("snippet_editor_visible", false), "snippet_new_focus_request", true},
      {"a target chosen by the save handler stays",
       both(both(set("snippet_editor_visible", true), set("snippet_editor_id", "s-5")),
            set("snippet_dialog_target_id", "s-1")),
       set("snippet_editor_visible", false), "snippet_dialog_target_id", "s-1"},
      {"opening the snippet editor clears its error", set("snippet_editor_error", "title missing"),
       set("snippet_editor_visible", true), "snippet_editor_error", ""},
      {"selecting a history row forgets the menu row", set("history_menu_row_id", "item-1"),
       select_history_row(5), "history_menu_row_id", ""},
      {"selecting a history row scrolls to it", {}, select_history_row(5), "history_scroll_request", 5},
      {"a selection changed and changed back does nothing",
       then(select_history_row(3), set("history_menu_row_id", "item-3")),
       both(select_history_row(5), select_history_row(3)), "history_menu_row_id", "item-3"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.description);
    // Built anew for each case, so no status text, page or counter carries over; the generation
    // case relies on this when it expects exactly 1.
    OffscreenMainWindow main;
    if (test.before) test.before(main);
    // Runs even without a `before`, so reactions still pending from the window's own start are not
    // taken for the change's.
    settle();
    test.change(main);
    settle();
    const QVariant actual = QString(test.property) == QStringLiteral("palette_color_scheme")
                                ? QVariant(main.loaded.palette->palette_color_scheme())
                                : main.root_property(test.property);
    // Compared as text so that a case can write a plain literal whatever type the property has: 3
    // matches any integer type holding 3, and false matches a bool through "false".
    EXPECT_EQ(actual.toString(), test.expected.toString()) << test.property;
  }
}

// Reactions run when the event loop turns, not inside the write, so several writes in one turn are
// answered together, by the last value.
TEST(MainWindowReactions, ABurstOfStatusTextsShowsOneNotification) {
  OffscreenMainWindow main;
  // The signal is looked up by name at run time, since QQuickWindow declares no such signal. The
  // spy has to exist before the first write to count from zero.
  QSignalSpy notification_changes(main.loaded.window.get(), SIGNAL(notification_visibleChanged()));
  for (const char* text : {"Copied.", "Pinned.", "Deleted."}) main.facade().set_status_text(text);
  // Has to stand before the settle: it is what tells a deferred reaction from one run inside the
  // setter.
  EXPECT_EQ(notification_changes.count(), 0) << "reacted inside the write";
  settle();
  EXPECT_EQ(notification_changes.count(), 1);
  // The property changing is not enough; the slot that holds the toast must have become active as
  // well.
  EXPECT_TRUE(main.object("slot_14_NotificationToast")->property("active").toBool());
  // A change undone before the reactions run shows nothing new.
  main.set_root_property("notification_visible", false);
  // Drops the signals of the first showing and of the hiding just written, so that the count below
  // starts from zero.
  notification_changes.clear();
  main.facade().set_status_text("Other.");
  // "Deleted." is the text the reactions last saw, so when they run the status looks unchanged and
  // the notification stays hidden.
  main.facade().set_status_text("Deleted.");
  settle();
  EXPECT_EQ(notification_changes.count(), 0);
}

// Opens the palette, leaves a query and a selection behind, closes it and opens it again. The text
// must survive, while the selection must come from the rebuilt list and not from the last opening.
TEST(MainWindowReactions, AReopenedPaletteKeepsItsSearchTextAndSelectsTheFirstRowOfItsRebuiltList) {
  OffscreenMainWindow main;
  std::vector<std::string> queries;
  // Stands in for the logic: every rebuild offers three entries and selects the first.
  main.facade().command_palette().on_command_palette_query_changed([&](const std::string& query) {
    // The brackets keep an empty query visible, as "[]", in the list and in a failure message.
    queries.push_back("[" + query + "]");
    main.facade().command_palette().set_command_palette_entries(std::vector<CommandPaletteEntryData>(3));
    // This write is what replaces an old selection; if reopening asked for no rebuild, the index 2
    // left below would remain.
    main.facade().command_palette().set_command_palette_selected_index(0);
  });
  main.facade().command_palette().set_command_palette_visible(true);
  settle();
  EXPECT_EQ(main.facade().command_palette().get_command_palette_selected_index(), 0);
  // The user typed "js" and moved to the third entry, then closed the palette.
  main.set_root_property("command_palette_query", "js");
  // The last of the three entries, so it differs from the first row that the reopened palette must
  // select.
  main.facade().command_palette().set_command_palette_selected_index(2);
  main.facade().command_palette().set_command_palette_visible(false);
  settle();
  main.facade().command_palette().set_command_palette_visible(true);
  settle();
  EXPECT_EQ(main.root_property("command_palette_query").toString(), QStringLiteral("js"));
  // Return at once runs the first row, never the command of the last opening again.
  EXPECT_EQ(main.facade().command_palette().get_command_palette_selected_index(), 0);
  EXPECT_EQ(main.facade().command_palette().get_command_palette_entries().size(), 3u);
  // Exactly two rebuilds in the whole test, one with the empty text and one with "js". An extra
  // one, for the typing or the closing say, would add an entry and fail here.
  EXPECT_EQ(queries, (std::vector<std::string>{"[]", "[js]"}));
}

// Each case moves the focus to a page button after the overlay is open, then closes it and looks
// at where the focus went. Focus that merely stayed where the opening put it can therefore not
// pass.
TEST(MainWindowReactions, ClosingOverlaysGivesTheRootItsFocusBack) {
  struct Case {
    const char* description;
    Step open;
    Step close;
    // Read only for cases without a `focus_taker`; with one, the loop checks the taker and skips
    // this.
    bool root_focused;
    const char* focus_taker = nullptr;  // an overlay that opens on closing and takes the focus itself
  };
  const std::vector<Case> cases = {
      {"closing the palette", set("command_palette_visible", true), set("command_palette_visible", false), true},
      // The help holds the keys: nothing behind it keeps them, and the palette's closing leaves them there.
      {"closing the palette under the help",
       both(set("command_palette_visible", true), set("shortcut_help_visible", true)),
       set("command_palette_visible", false), false, "shortcut-help-close"},
      {"closing the help", set("shortcut_help_visible", true), set("shortcut_help_visible", false), true},
      {"closing the help that returns to the palette",
       both(set("shortcut_help_visible", true), set("shortcut_help_from_palette", true)),
       both(set("shortcut_help_visible", false), set("command_palette_visible", true)), false,
       "command-palette-search"},
      // The question takes the keys itself: Return must not reach the page behind it.
      {"opening the AI consent dialog", {}, set("ai_consent_dialog_visible", true), false, "modal_key_scope"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.description);
    OffscreenMainWindow main;
    main.window().requestActivate();
    // The focus checks below depend on the window being active, so the case stops here when it
    // does not become so.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main.window()));
    // Replaces the home page with a fixture that holds "button_default", a place for the focus
    // that is neither an overlay nor the root. The settle after it lets the page load before the
    // button is looked up.
    main.item("slot_5_HomePage")->setProperty("source", main.fixture("AppButtonGalleryPage.qml"));
    settle();
    if (test.open) test.open(main);
    settle();
    QQuickItem* elsewhere = main.item("button_default");
    ASSERT_NE(elsewhere, nullptr);
    QMetaObject::invokeMethod(elsewhere, "take_focus");
    // Without this, a button that never took the focus would make "the focus left it" true for
    // nothing.
    ASSERT_TRUE(elsewhere->property("focused").toBool());
    test.close(main);
    settle();
    if (test.focus_taker != nullptr) {
      // The keys go to the taker or to one inside it (a button's own focus scope).
      QQuickItem* taker = main.item(QString::fromUtf8(test.focus_taker));
      QQuickItem* focused = main.window().activeFocusItem();
      ASSERT_NE(taker, nullptr);
      EXPECT_TRUE(focused == taker || taker->isAncestorOf(focused));
      continue;
    }
    // Without a taker the focus has two places to be: back at the root, or still on the button.
    EXPECT_EQ(elsewhere->property("focused").toBool(), !test.root_focused);
    if (test.root_focused) {
      // That the button lost the focus does not say who got it; it must be the root's scope
      // itself, not an item inside it.
      EXPECT_EQ(main.window().activeFocusItem(), main.item("root_focus_scope"));
    }
  }
}

}  // namespace
}  // namespace rararodar
