// The main window as start-up leaves it: initial properties written and the handler table installed.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <functional>
#include <set>
#include <string>

#include "app/macro_settings/approval_list.h"
#include "app/snippets_page/snippet_handlers.h"
#include "app/startup/initial_window_state.h"
#include "app/startup/program_context.h"
#include "app/wiring/handler_table.h"
#include "app/wiring/palette_page_requests.h"
#include "app/wiring/settings_page_open.h"
#include "support/live_settings.h"
#include "support/test_handler_context.h"
#include "ui/offscreen_window.h"
#include "ui/window_interface_reflection.h"

namespace rararodar {
namespace {

// An approvals store that lists one approval; counts how often it was asked.
class OneApproval final : public MacroApprovalAdmin {
 public:
  // The counter lets a test see how often the page really read the store, which the unchanging
  // list alone would not show.
  std::expected<std::vector<ApprovalListing>, ApprovalStoreUnavailable> list() override {
    ++listed;
    return std::vector<ApprovalListing>{{"m1", "hash", "Fetch", "network", 0}};
  }
  bool revoke_definition(std::string_view) override { return false; }
  bool revoke_all() override { return false; }
  int listed = 0;
};

// Each test gets a fresh window and installs the handlers it needs with its own context, so a
// context member left out is missing for that test only.
class WindowWiring : public ::testing::Test {
 protected:
  void SetUp() override { test::ensure_offscreen_application(); }
  test::OffscreenMainWindow main;
};

TEST_F(WindowWiring, EveryHandledCallbackHasARowAndNoOtherHas) {
  std::set<std::string> rows;
  for (const auto& row : main_window_handler_table()) {
    // insert reports false for a name already in the set, so a callback with two rows fails here.
    EXPECT_TRUE(rows.insert(std::string(row.callback)).second) << "two rows for " << row.callback;
  }
  // The table's unhandled callbacks have no row; every other one has.
  for (const auto& callback : main_window_callbacks()) {
    // Comparing the two flags catches both mistakes at once: a handled callback without a row, and
    // a row for a callback marked as unhandled.
    EXPECT_EQ(rows.contains(callback.name), callback.handled) << callback.name;
  }
}

// A key goes to the shown page's own key handler; a page without keys, or without its context, takes none.
TEST_F(WindowWiring, ListKeysGoToTheShownPagesHandler) {
  HandlerContext context = test::handler_context();
  context.main_window = &main.window();
  context.gate = LifecycleGate::create();
  ASSERT_TRUE(lifecycle_gate_start(*context.gate));
  // Only the snippet context is set. The history page therefore has no context to pass a key to,
  // which the second half of the test uses.
  context.snippets = std::make_shared<SnippetHandlerContext>();
  install_main_window_handlers(main.facade(), context);
  MainWindow& w = main.facade();
  SnippetRowData row;
  row.snippet_id = "s1";
  // Two rows are enough for one step down. The selection is an index, so it does not matter that
  // both rows have the same id.
  w.snippets_page().set_snippet_rows({row, row});
  w.snippets_page().set_snippet_selected_index(0);
  w.set_current_page("snippets");
  // The return value tells whether the key was taken; here the selection moves from 0 to 1.
  EXPECT_TRUE(w.raise_shortcut_key_pressed("down", false, false, false));
  EXPECT_EQ(w.snippets_page().get_snippet_selected_index(), 1);
  w.set_current_page("history");  // no history context
  EXPECT_FALSE(w.raise_shortcut_key_pressed("down", false, false, false));
  w.set_current_page("settings");
  EXPECT_FALSE(w.raise_shortcut_key_pressed("down", false, false, false));
  // Neither refused key may fall through to the snippets page, so its selection is still 1.
  EXPECT_EQ(w.snippets_page().get_snippet_selected_index(), 1);
}

// Calls the raisers by name through the meta-object system, the way QML reaches them, instead of
// through the C++ facade.
TEST_F(WindowWiring, InstalledHandlersAnswerTheQmlRaiser) {
  HandlerContext context = test::handler_context();
  context.main_window = &main.window();
  context.gate = LifecycleGate::create();
  ASSERT_TRUE(lifecycle_gate_start(*context.gate));
  context.live_settings = test::live_settings();
  // Comes before the install, so the save handler finds its part of the context ready.
  start_settings_save(context);
  install_main_window_handlers(main.facade(), context);
  QObject* properties = main.facade().properties();

  QString localized;
  // invokeMethod returns false if no method fits the name and the argument types. The direct
  // connection is needed for the return value, since a queued call cannot deliver one.
  ASSERT_TRUE(QMetaObject::invokeMethod(properties, "raise_localize_text", Qt::DirectConnection,
                                        Q_RETURN_ARG(QString, localized),
                                        Q_ARG(QString, QStringLiteral("Monitoring text clipboard changes."))));
  // Checks only that some other, non-empty text came back, so the wording of the translation can
  // change freely.
  EXPECT_NE(localized, QStringLiteral("Monitoring text clipboard changes."));
  EXPECT_FALSE(localized.isEmpty());

  // A save with two equal hotkeys answers under the fields and saves nothing.
  SaveSettingsRequest save;
  // Both fields get the same combination, which is the conflict the save has to refuse.
  save.main_hotkey = save.palette_hotkey = "Ctrl + Shift + V";
  // The request travels as a QVariantMap, so this also covers the conversion from the map back to
  // the request.
  ASSERT_TRUE(QMetaObject::invokeMethod(main.facade().settings_page().properties(), "raise_save_settings_requested",
                                        Qt::DirectConnection, Q_ARG(QVariantMap, save.to_variant_map())));
  EXPECT_EQ(main.facade().settings_page().get_hotkey_main_error(), "This hotkey conflicts with another action.");
  EXPECT_EQ(main.facade().get_settings_status_text(), "Settings were not saved. Correct the hotkey fields shown below.");

  // The window has to be visible first, or the hide request would have nothing to change.
  main.window().show();
  ASSERT_TRUE(main.window().isVisible());
  ASSERT_TRUE(QMetaObject::invokeMethod(properties, "raise_hide_window_requested", Qt::DirectConnection));
  EXPECT_FALSE(main.window().isVisible());
}

TEST_F(WindowWiring, SettingsPageAndWindowHandlersAnswerTheQmlRaiser) {
  HandlerContext context = test::handler_context();
  context.main_window = &main.window();
  context.gate = LifecycleGate::create();
  ASSERT_TRUE(lifecycle_gate_start(*context.gate));
  // The test keeps its own pointer next to the one in the context, so it can read the counter
  // later.
  auto approvals = std::make_shared<OneApproval>();
  context.macro_approvals = approvals;
  install_main_window_handlers(main.facade(), context);
  MainWindow& w = main.facade();
  QObject* properties = w.properties();
  // Puts "raise_" before the callback's name and calls the result without arguments. A failed
  // assertion leaves only this lambda, and the test goes on.
  auto raise_on = [&](QObject* target, const char* callback) {
    ASSERT_TRUE(QMetaObject::invokeMethod(target, (std::string("raise_") + callback).c_str(), Qt::DirectConnection))
        << callback;
  };
  auto raise = [&](const char* callback) { raise_on(properties, callback); };

  // Every field gets a value that differs from its saved twin, so a field that discard forgets
  // would show.
  w.settings_page().set_saved_theme_name("Dark");
  w.settings_page().set_theme_name("Light");
  w.settings_page().set_saved_widget_duration_text("1.5");
  w.settings_page().set_widget_duration_text("9");
  w.settings_page().set_hotkey_main_error("This hotkey conflicts with another action.");
  w.settings_page().set_hotkey_capture_field("hotkey");
  raise_on(w.settings_page().properties(), "discard_settings_changes_requested");
  EXPECT_EQ(w.settings_page().get_theme_name(), "Dark");
  EXPECT_EQ(w.settings_page().get_widget_duration_text(), "1.5");
  EXPECT_EQ(w.settings_page().get_hotkey_main_error(), "");
  // Discarding also ends a hotkey capture in progress: the capture field goes back to "theme".
  EXPECT_EQ(w.settings_page().get_hotkey_capture_field(), "theme");
  EXPECT_EQ(w.get_settings_status_text(), "Unsaved settings discarded.");

  // Opening the page, from either bar, the palette or the tray, drops unsaved edits of the whole form.
  const std::pair<const char*, std::function<void()>> roads[] = {
      {"a navigation bar", [&] { raise("open_settings_requested"); }},
      {"the palette",
       [&] { PalettePageRequests({.open_settings = settings_page_refresh(context)}).open_settings(w); }},
      {"the tray", [&] { settings_page_opener(context)(w); }},
  };
  int listed = 0;
  for (const auto& [road, open] : roads) {
    // The form is made dirty again for each road, so no road can pass on the clean-up done by the
    // one before it. The saved theme is still Dark from above.
    SettingsPage page = w.settings_page();
    page.set_theme_name("Light");
    page.set_saved_widget_width_text("200");
    page.set_widget_width_text("999");
    page.set_saved_compact_mode(true);
    page.set_compact_mode(false);
    page.set_hotkey_capture_field("history");
    w.set_settings_status_text("");
    open();
    EXPECT_EQ(page.get_theme_name(), "Dark") << road;
    EXPECT_EQ(page.get_widget_width_text(), "200") << road;
    EXPECT_TRUE(page.get_compact_mode()) << road;
    EXPECT_EQ(page.get_hotkey_capture_field(), "theme") << road;
    EXPECT_EQ(page.get_settings_edit_value(), "Dark") << road;
    EXPECT_EQ(w.get_settings_status_text(), "保存済み") << road;
    // The expected count grows by one per road, giving 1, 2 and 3. This also shows that the
    // discard above did not read the approvals.
    EXPECT_EQ(approvals->listed, ++listed) << road << ": opening the page reads the approvals again";
  }
  // Still one row after three reads, so each read replaces the rows instead of adding to them.
  EXPECT_EQ(w.macro_page().get_approval_rows().size(), 1u);

  raise("show_license_requested");
  EXPECT_TRUE(w.get_license_dialog_visible());
  EXPECT_NE(w.get_license_text().find("Qt 6"), std::string::npos);

  // The button is up by the time the move would start: nothing moves.
  main.window().setPosition(40, 50);
  raise("window_drag_started");
  // Gives a move that was put off to the event loop the chance to happen before the position is
  // checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(main.window().position(), QPoint(40, 50));

  // Once the gate stops, the gated handlers do nothing.
  ASSERT_TRUE(lifecycle_gate_begin_shutdown(*context.gate));
  w.settings_page().set_theme_name("Light");
  raise_on(w.settings_page().properties(), "discard_settings_changes_requested");
  // Dark is still the saved theme, so Light surviving means that the discard did not run.
  EXPECT_EQ(w.settings_page().get_theme_name(), "Light");
}

TEST_F(WindowWiring, InitialStateWritesFieldsAndTheirSavedTwins) {
  AppSettings settings = default_settings();
  settings.theme_mode = ThemeMode::Dark;
  // Chosen to show that the milliseconds are not rounded: 1999 ms has to appear as "1.999"
  // seconds.
  settings.floating_widget_display_duration_ms = 1999;
  settings.auto_paste_enabled = true;
  // Only the summary is filled in. The inputs left at their defaults lead to the texts about the
  // settings file and clipboard monitoring being unavailable.
  InitialStateInputs inputs;
  inputs.general_summary = "Theme: Dark | History limit: 100 | Auto-paste: On | Hotkey: Ctrl + Shift + V";
  // No handlers are installed in this test, so every property checked below was written by this
  // call.
  apply_initial_window_state(main.facade(), compute_initial_window_state(settings, inputs, false));
  MainWindow& w = main.facade();
  EXPECT_EQ(w.settings_page().get_theme_name(), "Dark");
  EXPECT_EQ(w.settings_page().get_saved_theme_name(), "Dark");
  EXPECT_EQ(w.get_theme_mode(), "Dark");
  EXPECT_EQ(w.settings_page().get_settings_edit_value(), "Dark");
  EXPECT_EQ(w.settings_page().get_widget_duration_text(), "1.999");
  EXPECT_EQ(w.settings_page().get_saved_widget_duration_text(), "1.999");
  EXPECT_EQ(w.settings_page().get_auto_paste_mode(), "On");
  EXPECT_EQ(w.settings_page().get_saved_auto_paste_mode(), "On");
  // The summary is shown exactly as it was passed in.
  EXPECT_EQ(w.get_settings_summary_text(), inputs.general_summary);
  EXPECT_EQ(w.settings_page().get_settings_file_path_text(), "設定ファイルを利用できません");
  EXPECT_EQ(w.get_clipboard_monitoring_status(), "Clipboard history monitoring unavailable.");
  EXPECT_EQ(w.get_runtime_availability_text(), "Auto-paste: available | AI: ai_transport_unavailable");
  EXPECT_EQ(w.get_version_text(), "1.0.7");
}

}  // namespace
}  // namespace rararodar
