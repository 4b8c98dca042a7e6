// What a user chooses on the settings page, as the real program keeps it: the font chosen and saved draws the
// rows, labels and buttons at once and again from the first frame after a restart, and the hotkey recorder
// records what the keys held say, whatever order they came in, and nothing for Shift+Tab.
// RARARODAR_SCREENSHOT_DIR keeps the screenshots for a look.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "app/journeys/settings_journey.h"

namespace rararodar {
namespace {

using namespace std::chrono_literals;

constexpr const char* kChosenFont = "DejaVu Serif";
constexpr const char* kRecording = "キーを入力してください...";

class SavedChoicesJourney : public SettingsJourney {
 protected:
  std::string font_of(const std::string& name) {
    const auto answer = nlohmann::json::parse(ask_socket(control_socket(), name), nullptr, false);
    return answer.is_object() ? answer.value("font_family", "") : "";
  }
  // Waits until the control named `name` is drawn in the chosen font; says what it is drawn in otherwise.
  void expect_drawn_in_chosen_font(const std::string& name, const std::string& when) {
    EXPECT_TRUE(wait_for([&] { return font_of(name) == kChosenFont; }, 20s))
        << when << ": \"" << name << "\" is drawn in \"" << font_of(name) << "\" " << shot("font-" + name + ".png");
  }
  // Whether hotkey 2 is saved as `text`, however the file spaces it.
  bool hotkey_2_is(const std::string& text) {
    const auto file = settings_file();
    if (!file.contains("UiHotKey2") || !file["UiHotKey2"].is_string()) return false;
    std::string saved = file["UiHotKey2"].get<std::string>();
    std::erase(saved, ' ');
    return saved == text;
  }
  std::string newest_item_id() {
    const auto items = nlohmann::json::parse(test::read_file_text(data() / "history.json"), nullptr, false);
    return items.is_array() && !items.empty() ? items[0].value("Id", "") : "";
  }
  // Starts a recording on hotkey 2's record button; the window holds the keys when this returns. Call inside
  // ASSERT_NO_FATAL_FAILURE.
  void start_recording(const std::string& record) {
    ASSERT_NO_FATAL_FAILURE(click_control(record));
    ASSERT_TRUE(wait_for([&] { return control_text(record) == kRecording; })) << shot("record-not-started.png");
    activate();
    ASSERT_TRUE(gets_keys(record)) << focused_control_path();
  }
};

TEST_F(SavedChoicesJourney, TheSavedFontDrawsEveryTextAtOnceAndFromTheFirstFrameAfterARestart) {
  ASSERT_NO_FATAL_FAILURE(start_and_show());
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("a copy to see in the chosen font"));
  ASSERT_NO_FATAL_FAILURE(open_settings_showing("settings-font-input"));
  ASSERT_NO_FATAL_FAILURE(click_control("settings-font-input"));
  press("ctrl+a");
  ASSERT_TRUE(type_into_focus(kChosenFont)) << shot("font-not-typed.png");
  // Return takes the first candidate the typed name finds: that family itself.
  press("Return");
  ASSERT_TRUE(wait_for([&] { return setting_is("UiFontFamily", kChosenFont); }))
      << settings_file().dump() << shot("font-not-saved.png");
  expect_drawn_in_chosen_font("settings-button", "after the save");
  expect_drawn_in_chosen_font("settings-font-input", "after the save");

  // Ended as the desktop ends it, and started again.
  stop_child(program_);
  program_ = -1;
  ASSERT_NO_FATAL_FAILURE(start_and_show());
  expect_drawn_in_chosen_font("settings-button", "after the restart");
  expect_drawn_in_chosen_font("clipboard-detected-heading", "after the restart");
  press("ctrl+shift+alt+v");
  const std::string preview = "history-preview-text-" + newest_item_id();
  ASSERT_TRUE(wait_for([&] { return shown(preview); }, 20s)) << shot("history-not-shown.png");
  expect_drawn_in_chosen_font(preview, "after the restart");
  shot("saved-font-after-restart.png");
}

TEST_F(SavedChoicesJourney, TheRecorderSkipsShiftTabAndRecordsTheModifiersInAnyOrder) {
  const std::string record = "settings-hotkey-secondary-record";
  ASSERT_NO_FATAL_FAILURE(start_and_show(1000, 700));
  ASSERT_NO_FATAL_FAILURE(open_settings_showing(record));

  // Shift+Tab records nothing: the recording goes on and takes the next combination.
  ASSERT_NO_FATAL_FAILURE(start_recording(record));
  press("shift+Tab");
  press("ctrl+alt+k");
  EXPECT_TRUE(wait_for([&] { return hotkey_2_is("Ctrl+Alt+K"); }))
      << settings_file().dump() << shot("shift-tab-recorded.png");
  ASSERT_TRUE(wait_for([&] { return control_text(record) != kRecording; }));

  // Ctrl, then Shift, then Alt: Alt with Shift held is the keymap's Meta key, which is not the Super key.
  ASSERT_NO_FATAL_FAILURE(start_recording(record));
  (void)run({"xdotool", "keydown", "ctrl", "keydown", "shift", "keydown", "alt", "key", "k", "keyup", "alt", "keyup",
             "shift", "keyup", "ctrl"});
  EXPECT_TRUE(wait_for([&] { return hotkey_2_is("Ctrl+Shift+Alt+K"); }))
      << settings_file().dump() << " the page says \"" << control_text("settings-state") << "\" "
      << shot("ordered-modifiers-not-recorded.png");
}

}  // namespace
}  // namespace rararodar
