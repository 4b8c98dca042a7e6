#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/hotkey_text.h"
#include "ui/hotkey_recording.h"
#include "ui/key_text.h"
#include "ui/list_key_table.h"
#include "ui/palette_command.h"

namespace rararodar {
namespace {

TEST(PaletteCommandParse, FixedIdsThenPrefixes) {
  using K = PaletteCommandKind;
  struct Case {
    std::string_view text;
    K kind;
    std::string argument;
  };
  const std::vector<Case> cases{
      {"navigation:home", K::navigate, "home"},
      {"navigation:settings", K::navigate, "settings"},
      {"navigation:about", K::unknown, ""},
      {"navigation:update", K::unknown, ""},
      {"system:theme", K::switch_theme, ""},
      {"system:shortcut-help", K::show_shortcut_help, ""},
      {"system:screen-capture", K::start_screen_capture, ""},
      {"system:screen-capture-cancel", K::cancel_screen_capture, ""},
      {"system:theme ", K::unknown, ""},
      {"transformation:", K::run_transformation, ""},
      {"transformation:text.case.upper", K::run_transformation, "text.case.upper"},
      {"transformation:transformation:x", K::run_transformation, "x"},
      {"transformation:Macro::m1", K::run_transformation, "Macro::m1"},
      {"transformation", K::unknown, ""},
      {"snippet:", K::copy_snippet, ""},
      {"snippet:abc", K::copy_snippet, "abc"},
      {"snippet:snippet:snippet:abc", K::copy_snippet, "abc"},
      {"Snippet:abc", K::unknown, ""},
      {"", K::unknown, ""},
  };
  for (const Case& c : cases) {
    const PaletteCommand command = parse_palette_command(c.text);
    EXPECT_EQ(command.kind, c.kind) << c.text;
    EXPECT_EQ(command.argument, c.argument) << c.text;
  }
}

TEST(NavigateListIndex, WrapsJumpsAndPicksDigits) {
  struct Case {
    std::string_view key;
    bool ctrl, alt;
    int current, count;
    std::optional<int> expected;
  };
  const std::vector<Case> cases{
      {"up", false, false, 0, 5, 4},    {"up", false, false, -1, 5, 4},  {"up", false, false, 3, 5, 2},
      {"down", false, false, 4, 5, 0},  {"down", false, false, -3, 5, 0}, {"down", false, false, 9, 5, 0},
      {"down", false, false, 1, 5, 2},  {"home", false, false, 3, 5, 0},  {"end", false, false, 0, 5, 4},
      {"5", false, false, 0, 5, 4},     {"6", false, false, 0, 5, std::nullopt},
      {"0", false, false, 0, 5, std::nullopt}, {"1", true, false, 0, 5, std::nullopt},
      {"1", false, true, 0, 5, std::nullopt},  {"m", false, true, 3, 5, 0}, {"M", false, true, 3, 5, 0},
      {"m", false, false, 3, 5, std::nullopt}, {"up", false, false, 0, 0, std::nullopt},
      {"enter", false, false, 0, 5, std::nullopt}, {"delete", false, false, 0, 5, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(navigate_list_index(c.key, c.ctrl, c.alt, c.current, c.count), c.expected)
        << c.key << " ctrl " << c.ctrl << " alt " << c.alt << " at " << c.current << "/" << c.count;
  }
}

TEST(PageKeyTables, HomeList) {
  using A = ListKeyAction;
  const std::vector<std::string> ids{"t0", "t1", "t2", "t3", "t4"};
  struct Case {
    std::string_view key;
    bool ctrl, alt;
    std::string_view selected_id;
    bool handled;
    A action;
    int index;
    std::string id;
  };
  const std::vector<Case> cases{
      {"5", false, false, "t0", true, A::select_and_run, 4, "t4"},
      {"6", false, false, "t0", false, A::none, -1, ""},
      {"0", false, false, "t0", false, A::none, -1, ""},
      {"m", false, true, "t3", true, A::select, 0, "t0"},
      {"up", false, false, "t0", true, A::select, 4, "t4"},
      {"P", true, false, "t0", true, A::toggle_transformation_pin, -1, "t0"},
      {"p", false, false, "", false, A::none, -1, ""},
      {"enter", false, false, "t2", true, A::run_transformation, -1, "t2"},
      {"enter", false, false, "", false, A::none, -1, ""},
      {"x", false, false, "t0", false, A::none, -1, ""},
  };
  for (const Case& c : cases) {
    const ListKeyOutcome outcome = home_list_key(c.key, c.ctrl, c.alt, ids, 0, c.selected_id);
    EXPECT_EQ(outcome.handled, c.handled) << c.key;
    EXPECT_EQ(outcome.action, c.action) << c.key;
    if (c.action == A::select || c.action == A::select_and_run) {
      EXPECT_EQ(outcome.index, c.index) << c.key;
    }
    EXPECT_EQ(outcome.id, c.id) << c.key;
  }
  EXPECT_FALSE(home_list_key("down", false, false, {}, 0, "t0").handled);
}

TEST(PageKeyTables, HistoryList) {
  using A = ListKeyAction;
  const auto row = [](std::string id, bool source, bool result) {
    HistoryRowData made;
    made.item_id = std::move(id);
    made.has_source_data = source;
    made.has_result_data = result;
    return made;
  };
  const std::vector<HistoryRowData> rows{row("both", true, true), row("result", false, true), row("none", false, false)};
  struct Case {
    std::string_view key;
    bool ctrl;
    int index;
    bool handled;
    A action;
    std::string id;
    bool show_home;
  };
  const std::vector<Case> cases{
      {"enter", false, 0, true, A::copy_history_item, "both", false},
      {"enter", false, 1, true, A::copy_history_item, "result", false},
      {"enter", false, 2, false, A::none, "", false},
      {"enter", true, 0, true, A::send_history_to_transform, "both", true},
      {"enter", true, 1, true, A::copy_history_result, "result", true},
      {"C", true, 1, true, A::copy_history_result, "result", false},
      {"c", true, 0, true, A::send_history_to_transform, "both", false},
      {"c", true, 2, false, A::none, "", false},
      {"z", true, 1, true, A::undo_history_delete, "", false},
      {"p", false, 1, true, A::toggle_history_pin, "result", false},
      {"P", true, 1, true, A::toggle_history_pin, "result", false},
      {"delete", true, 2, true, A::confirm_history_delete, "none", false},
      // Out of range indexes act on the nearest row.
      {"delete", false, -4, true, A::confirm_history_delete, "both", false},
      {"delete", false, 40, true, A::confirm_history_delete, "none", false},
      {"c", false, 0, false, A::none, "", false},
      {"1", false, 0, false, A::none, "", false},
  };
  for (const Case& c : cases) {
    const ListKeyOutcome outcome = history_list_key(c.key, c.ctrl, rows, c.index);
    EXPECT_EQ(outcome.handled, c.handled) << c.key << " ctrl " << c.ctrl << " row " << c.index;
    EXPECT_EQ(outcome.action, c.action) << c.key << " ctrl " << c.ctrl << " row " << c.index;
    EXPECT_EQ(outcome.id, c.id) << c.key << " row " << c.index;
    EXPECT_EQ(outcome.show_home, c.show_home) << c.key << " row " << c.index;
  }
  const ListKeyOutcome up = history_list_key("up", false, rows, 0);
  EXPECT_EQ(up.action, A::select);
  EXPECT_EQ(up.index, 2);
  EXPECT_EQ(history_list_key("z", true, {}, -1).action, A::undo_history_delete);
  EXPECT_FALSE(history_list_key("enter", false, {}, -1).handled);
}

TEST(PageKeyTables, SnippetList) {
  using A = ListKeyAction;
  const std::vector<SnippetKeyRow> rows{{"full", true}, {"empty", false}};
  struct Case {
    std::string_view key;
    bool ctrl;
    int index;
    bool handled;
    A action;
    std::string id;
  };
  const std::vector<Case> cases{
      {"enter", false, 0, true, A::copy_snippet_and_paste, "full"},
      {"enter", false, 1, false, A::none, ""},
      {"c", true, 0, true, A::copy_snippet, "full"},
      {"C", true, 1, false, A::none, ""},
      {"z", true, 1, true, A::undo_snippet_delete, ""},
      {"delete", false, 1, true, A::confirm_snippet_delete, "empty"},
      {"p", false, 0, false, A::none, ""},
      {"end", false, 0, true, A::select, ""},
  };
  for (const Case& c : cases) {
    const ListKeyOutcome outcome = snippet_list_key(c.key, c.ctrl, rows, c.index);
    EXPECT_EQ(outcome.handled, c.handled) << c.key << " row " << c.index;
    EXPECT_EQ(outcome.action, c.action) << c.key << " row " << c.index;
    EXPECT_EQ(outcome.id, c.id) << c.key << " row " << c.index;
  }
  EXPECT_EQ(snippet_list_key("end", false, rows, 0).index, 1);
  EXPECT_EQ(snippet_list_key("Z", true, {}, -1).action, A::undo_snippet_delete);
  EXPECT_FALSE(snippet_list_key("delete", false, {}, -1).handled);
}

TEST(VirtualKeyName, RawTextsToHotkeyNames) {
  const auto utf8 = [](char32_t code) { return QString::fromUcs4(&code, 1).toStdString(); };
  struct Case {
    std::string raw;
    std::optional<std::string> name;
  };
  const std::vector<Case> cases{
      {"v", "V"},           {"V", "V"},           {"7", "7"},          {utf8(0x20), "SPACE"},
      {utf8(0x08), "BACK"}, {utf8(0x0A), "ENTER"}, {utf8(0x1B), "ESCAPE"}, {utf8(0x7F), "DELETE"},
      {utf8(0xF700), "UP"}, {utf8(0xF704), "F1"},  {utf8(0xF710), "F13"}, {utf8(0xF71B), "F24"},
      {utf8(0xF71C), std::nullopt}, {utf8(0xF731), "PRINTSCREEN"}, {utf8(0xF735), "APPS"},
      {",", std::nullopt},  {"", std::nullopt},   {"é", std::nullopt}, {"ab", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(virtual_key_name(c.raw), c.name) << c.raw;
}

TEST(VirtualKeyName, QtKeysReachTheirNamesThroughTheNormaliser) {
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    std::optional<std::string> name;
  };
  const std::vector<Case> cases{
      {Qt::Key_F13, Qt::NoModifier, "", "F13"},
      {Qt::Key_F1, Qt::ControlModifier, "", "F1"},
      {Qt::Key_Up, Qt::NoModifier, "", "UP"},
      {Qt::Key_PageDown, Qt::NoModifier, "", "PAGEDOWN"},
      {Qt::Key_Insert, Qt::NoModifier, "", "INSERT"},
      {Qt::Key_Print, Qt::NoModifier, "", "PRINTSCREEN"},
      {Qt::Key_Space, Qt::NoModifier, " ", "SPACE"},
      {Qt::Key_Return, Qt::NoModifier, "\r", "ENTER"},
      {Qt::Key_Escape, Qt::NoModifier, "\x1b", "ESCAPE"},
      {Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "\x16", "V"},
      {Qt::Key_Comma, Qt::NoModifier, ",", std::nullopt},
      {Qt::Key_Control, Qt::ControlModifier, "", std::nullopt},
      {Qt::Key_Tab, Qt::NoModifier, "\t", "TAB"},
      // Shift+Tab is a key of its own with no name, not Tab with Shift.
      {Qt::Key_Backtab, Qt::ShiftModifier, "", std::nullopt},
      {Qt::Key_Backtab, Qt::ShiftModifier, "\t", std::nullopt},
      {Qt::Key_Meta, Qt::ShiftModifier | Qt::MetaModifier, "", std::nullopt},
      {Qt::Key_Super_L, Qt::NoModifier, "", std::nullopt},
      {Qt::Key_VolumeUp, Qt::NoModifier, "", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(virtual_key_name(hotkey_raw_key_text(c.key, c.modifiers, c.text).toStdString()), c.name) << c.key;
  }
}

TEST(HotkeyRecording, KeysBecomeHotkeyTextsOrKeepRecording) {
  const auto grammar = [](std::string_view text) {
    return parse_double_tap_trigger(text).kind != HotkeyTriggerKind::Invalid;
  };
  using S = HotkeyRecordingStep;
  struct Case {
    std::string raw;
    HotkeyModifiers held;
    std::string_view field;
    S step;
    std::string preview;
    std::string text;
  };
  const std::vector<Case> cases{
      {"", {true, false, false, false}, "hotkey", S::keep_going, "Ctrl", ""},
      {"", {true, true, false, false}, "hotkey", S::keep_going, "Ctrl + Shift", ""},
      {"v", {true, true, false, false}, "hotkey", S::stored, "", "Ctrl+Shift+V"},
      {"v", {true, false, true, true}, "hotkey", S::win_refused, "", ""},
      {",", {true, false, false, false}, "hotkey", S::keep_going, "Ctrl", ""},
      {",", {}, "hotkey", S::keep_going, "", ""},
      {QString(QChar(0xF710)).toStdString(), {true, false, true, false}, "hotkey-snippets", S::stored, "", "Ctrl+Alt+F13"},
      {"v", {true, true, false, false}, "theme", S::no_field, "", "Ctrl+Shift+V"},
  };
  for (const Case& c : cases) {
    const HotkeyRecordingOutcome outcome = record_hotkey_key(c.raw, c.held, c.field, grammar);
    EXPECT_EQ(outcome.step, c.step) << c.raw;
    EXPECT_EQ(outcome.preview, c.preview) << c.raw;
    EXPECT_EQ(outcome.hotkey_text, c.text) << c.raw;
  }
  // The grammar's refusal ends the recording.
  const auto refuse_all = [](std::string_view) { return false; };
  EXPECT_EQ(record_hotkey_key("v", {true, false, false, false}, "hotkey", refuse_all).step, S::refused);
}

// Presses as the toolkit reports them on X11 with the us keymap, each modifier's own press counted as held:
// Alt pressed while Shift is held is Meta_L, reported as the Meta key with the Meta modifier.
struct Press {
  int key;
  Qt::KeyboardModifiers modifiers;
  QString text;
};

// The outcome of each press of one recording, fed press by press until a step ends it.
std::vector<HotkeyRecordingOutcome> record_presses(const std::vector<Press>& presses) {
  const auto grammar = [](std::string_view text) {
    return parse_double_tap_trigger(text).kind != HotkeyTriggerKind::Invalid;
  };
  std::vector<HotkeyRecordingOutcome> steps;
  for (const Press& press : presses) {
    steps.push_back(record_hotkey_key(hotkey_raw_key_text(press.key, press.modifiers, press.text).toStdString(),
                                      hotkey_held_modifiers(press.key, press.modifiers), "hotkey-secondary", grammar));
    if (steps.back().step != HotkeyRecordingStep::keep_going) break;
  }
  return steps;
}

TEST(HotkeyRecording, TheOrderOfTheModifierPressesChangesNothing) {
  using S = HotkeyRecordingStep;
  const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier,
                              meta = Qt::MetaModifier;
  const Press v{Qt::Key_V, ctrl | shift | alt, "\x16"};
  const std::vector<std::vector<Press>> orders{
      {{Qt::Key_Control, ctrl, ""}, {Qt::Key_Shift, ctrl | shift, ""}, {Qt::Key_Meta, ctrl | shift | meta, ""}, v},
      {{Qt::Key_Shift, shift, ""}, {Qt::Key_Meta, shift | meta, ""}, {Qt::Key_Control, ctrl | shift | alt, ""}, v},
      {{Qt::Key_Alt, alt, ""}, {Qt::Key_Shift, alt | shift, ""}, {Qt::Key_Control, ctrl | shift | alt, ""}, v},
  };
  for (const auto& order : orders) {
    const auto steps = record_presses(order);
    ASSERT_EQ(steps.size(), 4u) << "a modifier's press ended the recording";
    EXPECT_EQ(steps[2].preview, "Ctrl + Shift + Alt");
    EXPECT_EQ(steps[3].step, S::stored);
    EXPECT_EQ(steps[3].hotkey_text, "Ctrl+Shift+Alt+V");
  }
}

TEST(HotkeyRecording, ShiftTabKeepsRecordingAndTheSuperKeyIsRefused) {
  using S = HotkeyRecordingStep;
  const auto tab_back = record_presses({{Qt::Key_Shift, Qt::ShiftModifier, ""}, {Qt::Key_Backtab, Qt::ShiftModifier, ""}});
  ASSERT_EQ(tab_back.size(), 2u);
  EXPECT_EQ(tab_back[1].step, S::keep_going);
  EXPECT_EQ(tab_back[1].preview, "Shift");
  // A press of the Super key alone, and a key with it held.
  EXPECT_EQ(record_presses({{Qt::Key_Super_L, Qt::NoModifier, ""}}).back().step, S::win_refused);
  EXPECT_EQ(record_presses({{Qt::Key_Control, Qt::ControlModifier, ""}, {Qt::Key_Super_R, Qt::ControlModifier, ""}})
                .back()
                .step,
            S::win_refused);
  EXPECT_EQ(record_presses({{Qt::Key_V, Qt::MetaModifier, "v"}}).back().step, S::win_refused);
}

}  // namespace
}  // namespace rararodar
