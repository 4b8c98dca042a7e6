/*
 * Tests the hotkey grammar at three levels: the canonical text that is accepted, the key used to
 * compare two texts, and the trigger parsed from a text. Tables hold the spellings, and the later
 * tests check that the three functions agree on texts that the settings accept.
 */
#include "settings/hotkey_text.h"

#include <gtest/gtest.h>

namespace rararodar {
namespace {

TEST(HotkeyGrammar, NormalisationTable) {
  struct Case {
    const char* text;
    const char* result;  // canonical text, or the InvalidValue field text prefixed by '!'
  };
  // Canonical texts put the modifiers in the order ALT, CTRL, SHIFT, whatever order was typed.
  // "F01" becomes "F1" and "D5" becomes "5". Empty and blank texts are accepted as empty. Refusals
  // come in two kinds, malformed or unsupported texts and reserved combinations: Shift+Tab is
  // reserved while Ctrl+Shift+Tab is not.
  const Case cases[] = {
      {"Ctrl + Shift + V", "CTRL+SHIFT+V"},
      {"ctrl + shift + v", "CTRL+SHIFT+V"},
      {"Shift+Alt+F12", "ALT+SHIFT+F12"},
      {"Control+Alt+A", "ALT+CTRL+A"},
      {"Ctrl+F01", "CTRL+F1"},
      {"Ctrl+F24", "CTRL+F24"},
      {"Ctrl+D5", "CTRL+5"},
      {"Ctrl+NumPad5", "CTRL+NUMPAD5"},
      {"Ctrl+Shift+Tab", "CTRL+SHIFT+TAB"},
      {"Alt+PrintScreen", "ALT+PRINTSCREEN"},
      {"\xE3\x80\x80 Ctrl+Space \t", "CTRL+SPACE"},
      {"", ""},
      {"   ", ""},
      {"ctrl*2", "CTRL*2"},
      {"Ctrl * 2", "CTRL*2"},
      {"double click control", "CTRL*2"},
      {"Ctrl ダブルクリック", "CTRL*2"},
      {"SHIFT DOUBLE CLICK", "SHIFT*2"},
      {"DoubleClickAlt", "ALT*2"},
      {"DoubleClickCtrl", "!UiHotKey"},
      {"ControlDoubleClick", "!UiHotKey"},
      {"F1", "!UiHotKey"},
      {"Ctrl+", "!UiHotKey"},
      {"Ctrl++V", "!UiHotKey"},
      {"Ctrl+F25", "!UiHotKey"},
      {"Ctrl+F0", "!UiHotKey"},
      {"Ctrl+Esc", "!UiHotKey"},
      {"Ctrl+Del", "!UiHotKey"},
      {"Ctrl+;", "!UiHotKey"},
      {"Ctrl+NumPad10", "!UiHotKey"},
      {"Control+Ctrl+V", "!UiHotKey"},
      {"Hyper+V", "!UiHotKey"},
      {"Ctrl+\tV", "!UiHotKey"},
      {"Win+V", "!UiHotKeyReserved"},
      {"Windows+V", "!UiHotKeyReserved"},
      {"Ctrl+Alt+Delete", "!UiHotKeyReserved"},
      {"Shift+Ctrl+Escape", "!UiHotKeyReserved"},
      {"Alt+F4", "!UiHotKeyReserved"},
      {"alt + tab", "!UiHotKeyReserved"},
      {"Shift+TAB", "!UiHotKeyReserved"},
      {"Ctrl+Shift+Tab", "CTRL+SHIFT+TAB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto result = normalize_hotkey_text(c.text);
    // An expected empty text has the terminating zero as its first character, so it takes the
    // success branch.
    if (c.result[0] == '!') {
      ASSERT_FALSE(result.has_value()) << *result;
      // The pointer is moved by one to leave out the "!" marker.
      EXPECT_EQ(result.error(), SettingsError::invalid_value(c.result + 1));
    } else {
      ASSERT_TRUE(result.has_value()) << describe(result.error());
      EXPECT_EQ(*result, c.result);
    }
  }
  // The length limit applies to the trimmed text.
  EXPECT_TRUE(normalize_hotkey_text("  Ctrl+" + std::string(122, ' ') + "V  ").has_value());
  // "Ctrl+" with 122 spaces and "V" is 5 + 122 + 1 = 128 characters and passes, even with four
  // more spaces around it. One more space inside makes 129 and is refused.
  EXPECT_FALSE(normalize_hotkey_text("Ctrl+" + std::string(123, ' ') + "V").has_value());
}

TEST(HotkeyGrammar, ComparisonKeysMatchNormalisedTexts) {
  EXPECT_EQ(hotkey_comparison_key(""), std::nullopt);
  EXPECT_EQ(hotkey_comparison_key(" \t"), std::nullopt);
  // A reserved hotkey still has a comparison key although normalising refuses it. An absent key
  // stands for an empty text or one whose structure cannot be read, such as a repeated modifier or
  // a missing key.
  EXPECT_EQ(hotkey_comparison_key("Win+V"), "WIN+V");
  EXPECT_EQ(hotkey_comparison_key("Windows + v"), "WIN+V");
  EXPECT_EQ(hotkey_comparison_key("control*2"), "CTRL*2");
  EXPECT_EQ(hotkey_comparison_key("Ctrl+Ctrl+V"), std::nullopt);
  EXPECT_EQ(hotkey_comparison_key("Ctrl+"), std::nullopt);
  EXPECT_EQ(hotkey_comparison_key("V"), std::nullopt);
  // The key is not checked against the key table, but "D5" and "5" are one key.
  EXPECT_EQ(hotkey_comparison_key("Ctrl+D5"), "CTRL+5");
  EXPECT_EQ(hotkey_comparison_key("Ctrl+Whatever"), "CTRL+WHATEVER");
  for (const char* text : {"Ctrl + Shift + V", "shift+alt+f12", "Ctrl+NumPad3", "Alt*2"}) {
    EXPECT_EQ(hotkey_comparison_key(text), normalize_hotkey_text(text).value()) << text;
  }
}

TEST(HotkeyGrammar, TriggersTable) {
  struct Case {
    const char* text;
    HotkeyTrigger trigger;
  };
  using enum HotkeyTriggerKind;
  // In the modifiers Alt adds 1, Ctrl 2 and Shift 4 to 0x4000, so Ctrl + Shift gives 0x4006 and
  // all three 0x4007. For a double press detail tells the key: 0 Ctrl, 1 Shift, 2 Alt. For an
  // invalid text, detail 1 marks a reserved combination and 0 any other refusal.
  const Case cases[] = {
      {"Ctrl + Shift + V", {Combination, 0, 0x4006, 0x56}},
      {"Alt+F1", {Combination, 0, 0x4001, 112}},
      {"Ctrl+NumPad5", {Combination, 0, 0x4002, 0x65}},
      {"Shift+Alt+Ctrl+PageDown", {Combination, 0, 0x4007, 34}},
      {"", {None, 0, 0, 0}},
      {"   ", {None, 0, 0, 0}},
      {"ctrl*2", {DoublePress, 0, 0, 0}},
      {"Ctrl * 2", {DoublePress, 0, 0, 0}},
      {"double click control", {DoublePress, 0, 0, 0}},
      {"shift double click", {DoublePress, 1, 0, 0}},
      {"ALTダブルクリック", {DoublePress, 2, 0, 0}},
      {"controlダブルクリック", {DoublePress, 0, 0, 0}},
      {"Ctrl ダブルクリック", {DoublePress, 0, 0, 0}},
      {"DoubleClickCtrl", {Invalid, 0, 0, 0}},
      {"F1", {Invalid, 0, 0, 0}},
      {"Win+V", {Invalid, 1, 0, 0}},
      {"Alt+F4", {Invalid, 1, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    HotkeyTrigger trigger = parse_double_tap_trigger(c.text);
    EXPECT_EQ(trigger.kind, c.trigger.kind);
    EXPECT_EQ(trigger.detail, c.trigger.detail);
    EXPECT_EQ(trigger.modifiers, c.trigger.modifiers);
    EXPECT_EQ(trigger.virtual_key, c.trigger.virtual_key);
  }
  EXPECT_EQ(double_press_canonical_text("Ctrl ダブルクリック"), "CTRL*2");
  EXPECT_EQ(double_press_canonical_text("Ctrl+V"), std::nullopt);
  // Only spaces are removed; the tab between "b" and "c" stays.
  EXPECT_EQ(remove_spaces(" a b\tc "), "ab\tc");
}

// A text the settings accept must never become a trigger the resident host refuses at start.
TEST(HotkeyGrammar, EveryAcceptedTextParsesToATrigger) {
  // The blank text belongs here as well: it is accepted as no hotkey, and its trigger is of kind
  // None, not Invalid.
  for (const char* text : {"Ctrl ダブルクリック", "Shift ダブルクリック", "ALT ダブルクリック", "Ctrl+D5",
                           "shift+alt+f12", "Ctrl + Shift + V", "Control*2", "  ", "Ctrl+NumPad0"}) {
    SCOPED_TRACE(text);
    auto canonical = normalize_hotkey_text(text);
    ASSERT_TRUE(canonical.has_value());
    HotkeyTrigger trigger = parse_double_tap_trigger(text);
    EXPECT_NE(trigger.kind, HotkeyTriggerKind::Invalid);
    // The typed and the canonical text have to give the same trigger, so it makes no difference
    // which of the two is stored.
    EXPECT_EQ(trigger, parse_double_tap_trigger(*canonical));
  }
}

}  // namespace
}  // namespace rararodar
