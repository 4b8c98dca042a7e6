// Where the keyboard focus goes in the real program, driven by keys alone: back to the control that opened a
// dialog when the dialog closes, round to the navigation bar after a page's last control, and never onto a
// control scrolled out of sight. RARARODAR_SCREENSHOT_DIR keeps the screenshots for a look.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/journeys/settings_journey.h"

namespace rararodar {
namespace {

using namespace std::chrono_literals;

constexpr const char* kSnippetId = "00000001-0000-4000-8000-000000000001";

class FocusJourney : public SettingsJourney {
 protected:
  bool shown(const std::string& name) {
    const auto control = control_rect(name);
    return control && control->visible;
  }
  bool has_keys(const std::string& name) {
    const auto control = control_rect(name);
    return control && control->visible && control->focus;
  }
  bool gets_keys(const std::string& name) { return wait_for([&] { return has_keys(name); }, 5s); }
  // Presses `key` until the control named `name` has the keys, at most `limit` times.
  bool press_until(const std::string& key, const std::string& name, int limit = 120) {
    for (int step = 0; step < limit && !has_keys(name); ++step) {
      press(key);
      std::this_thread::sleep_for(120ms);
    }
    return has_keys(name);
  }
  bool tab_to(const std::string& name, int limit = 120) { return press_until("Tab", name, limit); }
  void type(const std::string& text) {
    (void)run({"xdotool", "type", "--delay", "40", text});
    std::this_thread::sleep_for(300ms);
  }
  // One text snippet that asks for an input before it is copied.
  void store_snippet() {
    std::filesystem::create_directories(data());
    const nlohmann::json item{{"Id", kSnippetId},
                              {"Title", "Greeting"},
                              {"Group", "Work"},
                              {"CreatedAt", "2026-03-04T05:06:07.089"},
                              {"UpdatedAt", "2026-03-04T05:06:07.089"},
                              {"Memo", ""},
                              {"Content", {{"TextData", "Hello {{INPUT:name}}"}, {"Formats", 1}, {"DataType", 1}}}};
    std::ofstream(data() / "snippets.json") << nlohmann::json::array({item}).dump(2);
  }
  void show_page(const std::string& hotkey, const std::string& showing) {
    activate();
    press(hotkey);
    ASSERT_TRUE(wait_for([&] { return shown(showing); }, 20s)) << hotkey << ": " << shot("page-not-shown.png");
    std::this_thread::sleep_for(500ms);
  }
  void open_settings_by_keys(const std::string& showing) {
    for (int attempt = 0; attempt < 3 && !shown(showing); ++attempt) {
      if (attempt > 0) come_back();
      palette("設定");
      (void)wait_for([&] { return shown(showing); }, 15s);
    }
    ASSERT_TRUE(shown(showing)) << "the settings page did not open: " << shot("settings-not-open.png");
  }
  // Opens the dialog from `opener` with Return, closes it with `closing` and checks the keys come back.
  void opener_gets_keys_back(const std::string& opener, const std::string& in_dialog, const std::string& closing) {
    ASSERT_TRUE(tab_to(opener)) << opener << " not reached: " << shot("opener-not-reached.png");
    press("Return");
    ASSERT_TRUE(gets_keys(in_dialog)) << in_dialog << " did not take the keys: " << shot("dialog-no-keys.png");
    press(closing);
    EXPECT_TRUE(wait_for([&] { return !shown(in_dialog); })) << shot("dialog-stays.png");
    EXPECT_TRUE(gets_keys(opener)) << "the keys did not come back to " << opener << ": " << shot("keys-lost.png");
  }
};

TEST_F(FocusJourney, TheHistoryClearQuestionGivesTheKeysBackToItsButton) {
  program_ = start_child({RARARODAR_EXECUTABLE});
  ASSERT_TRUE(wait_for([&] { return !program_window_ids(false).empty(); })) << "no window";
  ASSERT_TRUE(test::xclip_copy("kept words"));
  std::this_thread::sleep_for(600ms);
  press("ctrl+shift+alt+v");
  ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the history hotkey showed nothing";
  window_ = first_line(program_window_ids(true));
  std::this_thread::sleep_for(800ms);
  ASSERT_NO_FATAL_FAILURE(opener_gets_keys_back("history-clear-request", "history-confirm-cancel", "Escape"));
}

TEST_F(FocusJourney, SnippetQuestionsGiveTheKeysBackToTheRowMenuButton) {
  store_snippet();
  ASSERT_NO_FATAL_FAILURE(start_and_show(1000, 700));
  ASSERT_NO_FATAL_FAILURE(show_page("ctrl+shift+s", std::string("snippet-row-") + kSnippetId));
  const std::string menu_button = std::string("snippet-menu-") + kSnippetId;

  // The input asked before the copy: its menu entry, then Escape.
  ASSERT_TRUE(tab_to(menu_button)) << shot("snippet-menu-not-reached.png");
  press("Return");
  ASSERT_TRUE(wait_for([&] { return shown("row-context-menu"); })) << shot("snippet-menu-not-open.png");
  press("Return");  // its first entry: コピーして閉じる
  ASSERT_TRUE(gets_keys("snippet-input-value")) << shot("snippet-input-no-keys.png");
  press("Escape");
  EXPECT_TRUE(wait_for([&] { return !shown("snippet-input-value"); })) << shot("snippet-input-stays.png");
  EXPECT_TRUE(gets_keys(menu_button)) << "after the input dialog: " << shot("snippet-input-keys-lost.png");

  // The delete question, cancelled.
  ASSERT_TRUE(tab_to(menu_button));
  press("Return");
  ASSERT_TRUE(wait_for([&] { return shown("row-context-menu"); })) << shot("snippet-menu-not-open.png");
  for (int entry = 0; entry < 3; ++entry) press("Down");  // past プレビュー and 編集 to 削除
  press("Return");
  ASSERT_TRUE(gets_keys("snippet-delete-cancel")) << shot("snippet-delete-no-keys.png");
  press("Escape");
  EXPECT_TRUE(wait_for([&] { return !shown("snippet-delete-cancel"); })) << shot("snippet-delete-stays.png");
  EXPECT_TRUE(gets_keys(menu_button)) << "after the delete question: " << shot("snippet-delete-keys-lost.png");
  EXPECT_TRUE(shown(std::string("snippet-row-") + kSnippetId)) << "the cancelled question deleted the snippet";
}

TEST_F(FocusJourney, NetworkDestinationDialogsGiveTheKeysBackToTheirOpeners) {
  ASSERT_NO_FATAL_FAILURE(start_and_show(1000, 700));
  ASSERT_NO_FATAL_FAILURE(open_settings_by_keys("network-policy-add"));

  // A new destination saved by keys.
  ASSERT_TRUE(tab_to("network-policy-add")) << shot("network-add-not-reached.png");
  press("Return");
  ASSERT_TRUE(gets_keys("network-policy-name")) << shot("network-editor-no-keys.png");
  type("Loopback");
  press("Tab");
  ASSERT_TRUE(gets_keys("network-policy-url"));
  type("https://127.0.0.2/*");
  ASSERT_TRUE(tab_to("network-policy-save", 6));
  press("Return");
  EXPECT_TRUE(wait_for([&] { return !shown("network-policy-editor"); })) << shot("network-editor-stays.png");
  EXPECT_TRUE(gets_keys("network-policy-add")) << "after 保存: " << shot("network-save-keys-lost.png");

  // A row's edit button, Escape; its delete button, the question cancelled.
  ASSERT_NO_FATAL_FAILURE(opener_gets_keys_back("network-policy-edit-0", "network-policy-name", "Escape"));
  ASSERT_NO_FATAL_FAILURE(opener_gets_keys_back("network-policy-delete-0", "policy-delete-cancel", "Escape"));
}

TEST_F(FocusJourney, TabComesRoundToTheNavigationBarOnEveryPage) {
  ASSERT_NO_FATAL_FAILURE(start_and_show(1000, 700));
  for (const char* copied : {"first words", "second words"}) {
    ASSERT_TRUE(test::xclip_copy(copied));
    std::this_thread::sleep_for(600ms);
  }
  // After the page's last control the navigation bar comes next: its first button within a round of Tabs.
  const auto comes_round = [&](const std::string& page) {
    EXPECT_TRUE(tab_to("history-button", 150)) << "Tab stopped on the " << page << " page: " << shot("tab-stuck.png");
  };
  ASSERT_NO_FATAL_FAILURE(show_page("ctrl+shift+alt+v", "history-clear-request"));
  ASSERT_TRUE(tab_to("history-clear-request", 10));
  comes_round("history");

  ASSERT_NO_FATAL_FAILURE(open_settings_by_keys("settings-open-about"));
  ASSERT_TRUE(tab_to("settings-open-about", 150)) << shot("about-button-not-reached.png");
  press("Tab");
  comes_round("settings");

  ASSERT_TRUE(tab_to("settings-open-about", 150)) << shot("about-button-not-reached.png");
  press("Return");
  ASSERT_TRUE(wait_for([&] { return shown("about-licenses"); })) << shot("about-not-shown.png");
  ASSERT_TRUE(tab_to("about-licenses", 20));
  comes_round("about");
}

}  // namespace
}  // namespace rararodar
