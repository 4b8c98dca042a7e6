// The palette command dispatcher, the settings-field edit buffer and auto-save, and hotkey recording,
// run against a window facade with recording callbacks.
#include <gtest/gtest.h>

#include <QQuickWindow>
#include <QTest>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/settings_form/general_settings_form.h"
#include "app/window/keyboard_handlers.h"
#include "app/window/palette_handlers.h"
#include "platform/screen_clip.h"
#include "app/home_page/preview_switch_handlers.h"
#include "app/settings_page/font_candidate_filter.h"
#include "app/settings_page/settings_autosave.h"
#include "ui/json_tree_rows.h"
#include "runtime/ui_thread_dispatch.h"
#include "ui/offscreen_window.h"

namespace rararodar {
namespace {

// The pages' side of a command, as the wiring would hand it on.
class RecordingPages final : public PalettePages {
 public:
  void open_settings(MainWindow&) override { calls.emplace_back("open settings"); }
  void save_settings(MainWindow&, const SaveSettingsRequest& settings) override { saves.push_back(settings); }
  void run_transformation(MainWindow&, const std::string& id) override { calls.push_back("run " + id); }
  void copy_snippet(MainWindow&, const std::string& id) override { calls.push_back("snippet " + id); }
  std::vector<std::string> calls;
  std::vector<SaveSettingsRequest> saves;
};

// A capture workflow that answers as it is told.
class ScriptedCapture final : public ScreenCaptureCommands {
 public:
  explicit ScriptedCapture(std::expected<void, std::string> started = std::unexpected(std::string("unused")),
                           bool cancelled = false)
      : started_(std::move(started)), cancelled_(cancelled) {}
  std::expected<void, std::string> start() override { return started_; }
  bool cancel() override { return cancelled_; }

 private:
  std::expected<void, std::string> started_;
  bool cancelled_;
};

struct RecordingWindow {
  RecordingWindow() {
    window.home_page().set_transform_input_text("input");
    window.set_status_text("");
    window.command_palette().set_command_palette_visible(true);
  }
  MainWindowProperties properties;
  MainWindow window{&properties};
  std::vector<std::string> calls;
  // The settings' side of a change, as the wiring would hand it on.
  SettingsChangeNote note = [this](MainWindow&, std::string_view group) { calls.push_back("changed " + std::string(group)); };
  SettingsPage page = window.settings_page();
  std::function<void()> note_general = [this] { note(window, "general"); };
  RecordingPages pages;
};

TEST(PaletteCommandDispatch, EachCommandItsEffectAndThePaletteCloses) {
  struct Case {
    std::string command;
    std::vector<std::string> calls;
    std::string page;
    std::string status;
    bool palette_open;
  };
  const std::vector<Case> cases{
      {"navigation:history", {}, "history", "", false},
      {"navigation:settings", {"open settings"}, "settings", "", false},
      {"navigation:about", {}, "home", "Unknown command was rejected.", true},
      {"transformation:", {"run "}, "home", "", false},
      {"transformation:text.case.upper", {"run text.case.upper"}, "home", "", false},
      {"transformation:nope", {"run nope"}, "home", "", false},
      {"snippet:s1", {"snippet s1"}, "home", "", false},
      {"system:screen-capture", {}, "home", "画面キャプチャを開始できませんでした。", false},
      {"system:screen-capture-cancel", {}, "home", "画面キャプチャの待機をキャンセルしました。", false},
      {"bogus", {}, "home", "Unknown command was rejected.", true},
  };
  for (const Case& c : cases) {
    RecordingWindow w;
    w.window.set_current_page("home");
    ScriptedCapture capture(std::unexpected(std::string("screen_capture_launch_failed")), true);
    run_palette_command(w.window, c.command, capture, w.pages);
    EXPECT_EQ(w.pages.calls, c.calls) << c.command;
    EXPECT_EQ(w.window.get_current_page(), c.page) << c.command;
    EXPECT_EQ(w.window.get_status_text(), c.status) << c.command;
    EXPECT_EQ(w.window.command_palette().get_command_palette_visible(), c.palette_open) << c.command;
  }
}

TEST(PaletteCommandDispatch, HelpRemembersThePaletteAndCaptureReportsItsOutcome) {
  RecordingWindow w;
  ScriptedCapture unused;
  run_palette_command(w.window, "system:shortcut-help", unused, w.pages);
  EXPECT_TRUE(w.window.get_shortcut_help_visible());
  EXPECT_TRUE(w.window.get_shortcut_help_from_palette());

  ScriptedCapture started{std::expected<void, std::string>()};
  run_palette_command(w.window, "system:screen-capture", started, w.pages);
  EXPECT_EQ(w.window.get_status_text(), "範囲を選択してください。画像がクリップボードに入ると変換候補を表示します。");
  // No tool installed: the line names what to install.
  ScriptedCapture no_tool{std::unexpected(std::string(kScreenClipToolMissing))};
  run_palette_command(w.window, "system:screen-capture", no_tool, w.pages);
  EXPECT_EQ(w.window.get_status_text(), kCaptureToolMissingText);
  ScriptedCapture not_waiting;
  run_palette_command(w.window, "system:screen-capture-cancel", not_waiting, w.pages);
  EXPECT_EQ(w.window.get_status_text(), "画面キャプチャは待機していません。");
}

TEST(PaletteCommandDispatch, ThemeSwitchSavesTheSavedValuesWithOnlyTheThemeTurned) {
  for (const auto& [mode, expected] : std::vector<std::pair<std::string, std::string>>{
           {"System", "Dark"}, {"Light", "Dark"}, {"Dark", "Light"}}) {
    RecordingWindow w;
    w.window.set_theme_mode(mode);
    w.window.settings_page().set_max_history_text("55");  // an unsaved edit of the form
    w.window.settings_page().set_hotkey_main_text("Ctrl+Alt+Q");
    w.window.settings_page().set_saved_hotkey_command_palette_text("Ctrl+K");
    w.window.settings_page().set_saved_widget_for_image(true);
    w.window.settings_page().set_saved_window_height_text("700");
    w.window.set_content_font_family("Noto Sans");
    const SaveSettingsRequest saved_form = [&] {
      SaveSettingsRequest r = read_settings_save_request(w.window.settings_page());
      return r;
    }();
    ScriptedCapture unused;
    run_palette_command(w.window, "system:theme", unused, w.pages);
    ASSERT_EQ(w.pages.saves.size(), 1u) << mode;
    EXPECT_EQ(w.pages.saves[0].theme, expected);
    EXPECT_EQ(w.pages.saves[0].max_history, w.window.settings_page().get_saved_max_history_text());
    EXPECT_EQ(w.pages.saves[0].main_hotkey, w.window.settings_page().get_saved_hotkey_main_text());
    EXPECT_NE(w.pages.saves[0].max_history, saved_form.max_history);
    EXPECT_EQ(w.pages.saves[0].palette_hotkey, "Ctrl+K");
    EXPECT_TRUE(w.pages.saves[0].widget_for_image);
    EXPECT_EQ(w.pages.saves[0].window_height, "700");
    EXPECT_EQ(w.pages.saves[0].font_family, "Noto Sans");
  }
}

TEST(SettingsFieldEdit, CommitsTheOpenFieldThenOpensTheNext) {
  RecordingWindow w;
  w.window.settings_page().set_theme_name("Light");
  w.window.settings_page().set_hotkey_main_text("Ctrl+Q");
  w.window.settings_page().set_hotkey_capture_field("theme");
  w.window.settings_page().set_settings_edit_value("Dark");
  commit_and_begin_settings_field(w.page, "hotkey");
  EXPECT_EQ(w.window.settings_page().get_theme_name(), "Dark");
  EXPECT_EQ(w.window.settings_page().get_hotkey_capture_field(), "hotkey");
  EXPECT_EQ(w.window.settings_page().get_settings_edit_value(), "Ctrl+Q");

  w.window.settings_page().set_settings_edit_value("Ctrl+W");
  commit_and_begin_settings_field(w.page, "not-a-field");
  EXPECT_EQ(w.window.settings_page().get_hotkey_main_text(), "Ctrl+W");
  EXPECT_EQ(w.window.settings_page().get_hotkey_capture_field(), "hotkey") << "an unknown id opens nothing";
}

// The general save runs for real, without a settings file: its refusal on the status line marks each save.
TEST(SettingsAutoSave, ABurstOfChangesGivesOneSaveAndAiAloneNoGeneralSave) {
  test::ensure_offscreen_application();
  reset_ui_thread_registry();
  RecordingWindow w;
  QQuickWindow shown;
  auto save = std::make_shared<SettingsSaveServices>(&shown, std::this_thread::get_id(), LifecycleGate::create(),
                                                     nullptr, nullptr, nullptr);
  ASSERT_TRUE(lifecycle_gate_start(*save->gate));
  auto pending = std::make_shared<std::uint8_t>(0);
  int ai_applied = 0;
  const SettingsChangeTick tick{[&](MainWindow&) { ++ai_applied; }, save};
  const auto saved = [&] { return w.window.get_settings_status_text() == kSettingsNotSavedText; };
  // The one-second autosave timer is the behaviour: the changes come well within it.
  for (int i = 0; i < 3; ++i) {
    note_settings_change(w.window, "general", pending, tick);
    QTest::qWait(100);
  }
  EXPECT_EQ(w.window.get_settings_status_text(), "保存中...");
  EXPECT_TRUE(QTest::qWaitFor(saved, 15000));
  w.window.set_settings_status_text("");
  QTest::qWait(300);  // nothing to wait for but time: a second save must not come
  EXPECT_EQ(w.window.get_settings_status_text(), "") << "a second save";
  EXPECT_EQ(ai_applied, 0);

  note_settings_change(w.window, "ai", pending, tick);
  EXPECT_TRUE(QTest::qWaitFor([&] { return ai_applied == 1; }, 15000));
  QTest::qWait(100);  // a general save, had the AI change started one, must not come
  EXPECT_EQ(w.window.get_settings_status_text(), "保存中...") << "a general save after an AI change alone";
  EXPECT_EQ(*pending, 0);
  ASSERT_TRUE(lifecycle_gate_begin_shutdown(*save->gate));
  reset_ui_thread_registry();
}

TEST(HotkeyCapture, RecordingIntoTheFieldAndItsRefusals) {
  RecordingWindow w;
  w.window.settings_page().set_hotkey_capture_field("hotkey-command-palette");
  w.window.settings_page().set_hotkey_recording(true);
  handle_hotkey_key(w.page, settings_page_services(w.window), "", {true, false, false, false}, w.note_general);
  EXPECT_EQ(w.window.settings_page().get_hotkey_capture_preview(), "Ctrl");
  handle_hotkey_key(w.page, settings_page_services(w.window), "", {true, true, false, false}, w.note_general);
  EXPECT_EQ(w.window.settings_page().get_hotkey_capture_preview(), "Ctrl + Shift");
  handle_hotkey_key(w.page, settings_page_services(w.window), ",", {true, true, false, false}, w.note_general);
  EXPECT_TRUE(w.window.settings_page().get_hotkey_recording()) << "a comma has no name";
  handle_hotkey_key(w.page, settings_page_services(w.window), "v", {true, true, false, false}, w.note_general);
  EXPECT_EQ(w.window.settings_page().get_hotkey_command_palette_text(), "Ctrl+Shift+V");
  EXPECT_FALSE(w.window.settings_page().get_hotkey_recording());
  EXPECT_EQ(w.window.settings_page().get_hotkey_capture_preview(), "");
  EXPECT_EQ(w.calls, (std::vector<std::string>{"changed general"}));

  w.window.settings_page().set_hotkey_recording(true);
  handle_hotkey_key(w.page, settings_page_services(w.window), "x", {true, false, false, true}, w.note_general);
  EXPECT_FALSE(w.window.settings_page().get_hotkey_recording());
  EXPECT_EQ(w.window.get_settings_status_text(), "Win hotkeys are not supported.");
  EXPECT_EQ(w.window.settings_page().get_hotkey_command_palette_text(), "Ctrl+Shift+V");

  w.window.settings_page().set_hotkey_recording(true);
  handle_hotkey_key(w.page, settings_page_services(w.window), "v", {}, w.note_general);
  EXPECT_FALSE(w.window.settings_page().get_hotkey_recording());
  EXPECT_EQ(w.window.get_settings_status_text(), "That hotkey is unsupported or reserved.");
  EXPECT_EQ(w.window.settings_page().get_hotkey_command_palette_text(), "Ctrl+Shift+V");
}

}  // namespace
}  // namespace rararodar

namespace rararodar {
namespace {

ClipboardData text_data(std::string text) {
  auto data = assemble_clipboard_data(std::move(text), std::nullopt, std::nullopt, {}, {});
  EXPECT_TRUE(data.has_value());
  return std::move(*data);
}

TEST(PreviewSwitches, JsonNodeToggleCollapsesAndExpandsOnlyThatNode) {
  MainWindowProperties properties;
  MainWindow window(&properties);
  ClipboardSnapshot snapshot("clipboard snapshot");
  const std::string json = R"({"a": {"b": 1}, "c": [1, 2]})";
  *snapshot.lock() = text_data(json);
  window.home_page().set_json_tree_rows(build_json_tree_rows(json, {}));
  const auto expandable = [&] {
    std::vector<std::string> collapsed;
    for (const JsonTreeRowData& row : window.home_page().get_json_tree_rows()) {
      if (row.expandable && !row.expanded) collapsed.push_back(row.path);
    }
    return collapsed;
  };
  ASSERT_TRUE(expandable().empty());
  std::string node;
  for (const JsonTreeRowData& row : window.home_page().get_json_tree_rows()) {
    if (row.expandable && row.depth == 1 && node.empty()) node = row.path;
  }
  ASSERT_FALSE(node.empty());
  toggle_json_node(window.home_page(), snapshot, node);
  EXPECT_EQ(expandable(), (std::vector<std::string>{node}));
  toggle_json_node(window.home_page(), snapshot, node);
  EXPECT_TRUE(expandable().empty());

  ClipboardSnapshot empty("clipboard snapshot");
  window.home_page().set_json_tree_rows({});
  toggle_json_node(window.home_page(), empty, node);
  EXPECT_TRUE(window.home_page().get_json_tree_rows().empty()) << "no content: nothing changes";
}

TEST(FontCandidateFilter, KeepsTheCurrentFieldAndTheDefault) {
  SettingsPageProperties properties;
  SettingsPage page(&properties);
  page.set_font_family_input("My Font");
  filter_font_field(page, {"Noto Sans", "DejaVu Sans Mono", "noto sans"}, " sans ");
  EXPECT_EQ(page.get_font_candidates(), (std::vector<std::string>{"DejaVu Sans Mono", "Noto Sans"}));
  filter_font_field(page, {"Noto Sans"}, "");
  const auto all = page.get_font_candidates();
  EXPECT_NE(std::ranges::find(all, "My Font"), all.end());
  EXPECT_NE(std::ranges::find(all, "Cascadia Mono"), all.end());
}

}  // namespace
}  // namespace rararodar
