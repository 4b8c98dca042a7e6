/*
 * Tests the messages for four hotkey fields checked together, and the texts that the general
 * settings page derives from a settings store. The first part is a table over
 * validate_hotkey_conflicts; the second writes a settings file, opens it and passes the store to
 * apply_startup_settings.
 */
#include "settings/hotkey_conflicts.h"
#include "settings/settings_save.h"
#include "settings/settings_update.h"
#include "settings_test_support.h"

#include <gtest/gtest.h>

namespace rararodar {
namespace {

using test::TempFolder;

constexpr std::string_view kInvalid = kHotkeyInvalidMessage;
constexpr std::string_view kConflict = kHotkeyConflictMessage;

TEST(HotkeyConflicts, MessagesTable) {
  using Messages = std::array<std::optional<std::string_view>, 4>;
  struct Case {
    HotkeyFields fields;
    Messages messages;
  };
  // Messages stand in the order of the fields, and each field involved in a conflict gets one.
  // Comparison goes by meaning, so "ctrl*2" equals "Ctrl * 2". Empty and blank fields do not
  // conflict, even with each other.
  const std::vector<Case> cases = {
      {{"", "", "", ""}, {}},
      {{"Ctrl + Shift + V", "Ctrl + Shift + Alt + V", "Ctrl + Shift + S", "Ctrl + Shift + P"}, {}},
      // The main and the palette hotkey written differently but the same.
      {{"Ctrl + Shift + V", "", "Ctrl+Shift+S", "shift+ctrl+v"}, {kConflict, std::nullopt, std::nullopt, kConflict}},
      // A refused text takes part in no comparison, even against the same text.
      {{"Hyper+V", "Hyper+V", "", ""}, {kInvalid, kInvalid, std::nullopt, std::nullopt}},
      {{"Win+V", "Ctrl+A", "Ctrl+A", ""}, {kInvalid, kConflict, kConflict, std::nullopt}},
      {{"Ctrl+A", "ctrl + a", "CTRL+A", "Ctrl+B"}, {kConflict, kConflict, kConflict, std::nullopt}},
      {{"ctrl*2", "Ctrl * 2", "", "  "}, {kConflict, kConflict, std::nullopt, std::nullopt}},
      // "D5" names the key "5".
      {{"Ctrl+D5", "", "Ctrl+5", ""}, {kConflict, std::nullopt, kConflict, std::nullopt}},
  };
  for (const auto& c : cases) {
    const auto messages = validate_hotkey_conflicts(c.fields);
    for (size_t i = 0; i < 4; ++i) {
      // The table holds string views while the function returns strings, so the expected value is
      // converted first, keeping an absent message absent.
      EXPECT_EQ(messages[i], c.messages[i] ? std::optional<std::string>(std::string(*c.messages[i])) : std::nullopt)
          << c.fields[0] << " | " << c.fields[1] << " | " << c.fields[2] << " | " << c.fields[3] << " field " << i;
    }
  }
}

TEST(StartupSettingsView, TextsOfTheGeneralPage) {
  TempFolder folder;
  const auto path = folder.path() / "settings.json";
  auto defaults = build_default_settings_document();
  ASSERT_TRUE(defaults.has_value());
  // Only two values differ from the defaults, so "System" and "Ctrl + Shift + V" below are what
  // the default document gives.
  auto document = set_settings_key_and_render(*defaults, "MaxHistoryItems", 250);
  document = set_settings_key_and_render(*document, "AutoPasteEnabled", true);
  test::write_file(path, render_settings_json(*document).value());
  auto store = open_settings_store(path);
  ASSERT_TRUE(store.has_value());

  auto view = apply_startup_settings(std::move(*store), path);
  ASSERT_TRUE(view.has_value());
  EXPECT_EQ(view->settings_path, path);
  EXPECT_EQ(view->settings.max_history_items, 250u);
  EXPECT_EQ(view->theme_mode_text, "System");
  EXPECT_EQ(view->history_limit_text, "250");
  EXPECT_EQ(view->auto_paste_text, "On");
  EXPECT_EQ(view->hotkey_text, "Ctrl + Shift + V");
  EXPECT_EQ(view->general_preferences_summary,
            "Theme: System | History limit: 250 | Auto-paste: On | Hotkey: Ctrl + Shift + V");
  EXPECT_EQ(view->store.path, path);

  // Setting a key does not check the type of its value, so the wrong text gets into the document
  // and is noticed only when the settings are read.
  auto broken = set_settings_key_and_render(*defaults, "WindowWidth", "wide");
  ASSERT_TRUE(broken.has_value());
  // The store is built by hand so that the error comes from apply_startup_settings and not from
  // opening a file.
  SettingsStore broken_store{path, *broken, "", 0};
  auto failed = apply_startup_settings(std::move(broken_store), path);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), SettingsError::wrong_type("WindowWidth"));
}

}  // namespace
}  // namespace rararodar
