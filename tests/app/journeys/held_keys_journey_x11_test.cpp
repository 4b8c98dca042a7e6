// Whatever surface or window of the real program holds the keys keeps them while the global hotkeys are
// pressed, by keys alone: a native warning box, the setup wizard, the shortcut help and the palette; a row
// menu yields to a hotkey and never acts on a page it was not opened on. The program never ends on the way.
// RARARODAR_SCREENSHOT_DIR keeps the screenshots for a look.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include "app/journeys/settings_journey.h"
#include "support/temp_folder.h"

namespace rararodar {
namespace {

using namespace std::chrono_literals;

constexpr const char* kPageHotkeys[] = {"ctrl+shift+s", "ctrl+shift+v", "ctrl+shift+alt+v", "ctrl+shift+p"};

class HeldKeysJourney : public SettingsJourney {
 protected:
  bool program_running() {
    int status = 0;
    if (::waitpid(program_, &status, WNOHANG) == 0) return true;
    program_ = -1;  // reaped: its number may soon be another process's, which the test's end must not signal
    return false;
  }
  std::string active_window() {
    auto active = run({"xdotool", "getactivewindow"});
    return active && active->exit_status == 0 ? first_line(active->output) : "";
  }
  bool becomes_active(const std::string& window) {
    return wait_for([&] { return active_window() == window; }, 10s);
  }
  // Presses every page hotkey and the palette's: the program keeps running, `holder` stays the active window
  // and the control named `behind` (on the page behind) stays shown.
  void hotkeys_only_raise(const std::string& holder, const std::string& behind) {
    for (const char* hotkey : kPageHotkeys) {
      press(hotkey);
      std::this_thread::sleep_for(900ms);  // proves that the hotkey changes nothing behind
      ASSERT_TRUE(program_running()) << hotkey << " ended the program";
      EXPECT_TRUE(becomes_active(holder)) << hotkey << " left the keys elsewhere: " << shot("holder-not-active.png");
      EXPECT_TRUE(shown(behind)) << hotkey << " changed the page behind: " << shot("page-behind-changed.png");
      EXPECT_FALSE(shown(kPaletteField)) << hotkey << " opened the palette behind: " << shot("palette-behind.png");
    }
  }
  std::string history_id_of(const std::string& text) {
    const auto items = nlohmann::json::parse(test::read_file_text(data() / "history.json"), nullptr, false);
    if (!items.is_array()) return "";
    for (const auto& item : items) {
      if (item["OriginalClipboardData"].value("TextData", "") == text) return item.value("Id", "");
    }
    return "";
  }
};

TEST_F(HeldKeysJourney, PageHotkeysUnderTheAdvancedModeWarningsRaiseThemAndTheProgramKeepsRunning) {
  ASSERT_NO_FATAL_FAILURE(start_and_show(1000, 900));
  open_settings_showing("settings-advanced-macro-toggle");
  activate();
  ASSERT_TRUE(tab_to("settings-advanced-macro-toggle", 150)) << shot("advanced-toggle-not-reached.png");

  // Turning it on: the warning holds the keys through every hotkey; Escape answers Cancel.
  press("Return");
  std::string box;
  ASSERT_TRUE(wait_for([&] { return !(box = visible_window("上級者モードを有効化")).empty(); }))
      << shot("no-warning-on.png");
  ASSERT_TRUE(becomes_active(box));
  ASSERT_NO_FATAL_FAILURE(hotkeys_only_raise(box, "settings-advanced-macro-toggle"));
  shot("warning-on-after-hotkeys.png");
  press("Escape");
  EXPECT_TRUE(wait_for([&] { return visible_window("上級者モードを有効化").empty(); }));
  EXPECT_FALSE(setting_is("AdvancedMacroProcessExecutionEnabled", true));

  // Agreed this time (Shift+Tab from the preselected Cancel to OK), then the turn-off warning the same way.
  ASSERT_TRUE(becomes_active(window_));
  ASSERT_TRUE(gets_keys("settings-advanced-macro-toggle")) << shot("toggle-lost-keys.png");
  press("Return");
  ASSERT_TRUE(wait_for([&] { return !(box = visible_window("上級者モードを有効化")).empty(); }));
  ASSERT_TRUE(becomes_active(box));
  press("shift+Tab");
  press("space");
  ASSERT_TRUE(wait_for([&] { return setting_is("AdvancedMacroProcessExecutionEnabled", true); }))
      << shot("advanced-not-saved.png");
  ASSERT_TRUE(becomes_active(window_));
  ASSERT_TRUE(gets_keys("settings-advanced-macro-toggle"));
  press("Return");
  ASSERT_TRUE(wait_for([&] { return !(box = visible_window("上級者モードの無効化")).empty(); }))
      << shot("no-warning-off.png");
  ASSERT_TRUE(becomes_active(box));
  ASSERT_NO_FATAL_FAILURE(hotkeys_only_raise(box, "settings-advanced-macro-toggle"));
  shot("warning-off-after-hotkeys.png");
  press("Escape");
  EXPECT_TRUE(wait_for([&] { return visible_window("上級者モードの無効化").empty(); }));
  EXPECT_TRUE(setting_is("AdvancedMacroProcessExecutionEnabled", true));
  EXPECT_TRUE(program_running());
}

TEST_F(HeldKeysJourney, AHistoryRowMenuClosesWhenAHotkeyLeavesItsPageAndItsDeleteNeverActsThere) {
  program_ = start_child({RARARODAR_EXECUTABLE});
  ASSERT_TRUE(wait_for([&] { return !program_window_ids(false).empty(); })) << "no window";
  for (const char* copied : {"alpha", "beta"}) {
    ASSERT_NO_FATAL_FAILURE(copy_and_wait(copied));
  }
  std::string older;
  ASSERT_TRUE(wait_for([&] { return !(older = history_id_of("alpha")).empty(); })) << "alpha was not kept";
  for (const char* leaving : {"ctrl+shift+s", "ctrl+shift+v", "ctrl+shift+p"}) {
    SCOPED_TRACE(leaving);
    press("ctrl+shift+alt+v");
    ASSERT_TRUE(wait_for([&] { return window_shown() && shown("history-list"); })) << "no history page";
    window_ = first_line(program_window_ids(true));
    ASSERT_TRUE(wait_for_keys()) << "the window did not take the keys";
    ASSERT_TRUE(tab_to("history-menu-" + older, 40)) << shot("row-menu-button-not-reached.png");
    press("Return");
    ASSERT_TRUE(wait_for([&] { return shown("row-context-menu"); })) << shot("no-row-menu.png");
    shot("row-menu-open.png");

    press(leaving);
    EXPECT_TRUE(wait_for([&] { return !shown("row-context-menu"); })) << shot("row-menu-stays.png");
    // 削除 is the menu's last entry: Up from the first reaches it, Return would ask about the unseen row.
    press("Up");
    press("Return");
    std::this_thread::sleep_for(600ms);  // proves that no question comes
    EXPECT_FALSE(shown("history-confirm-dialog")) << shot("stale-menu-delete.png");
    shot("after-leaving-row-menu.png");
    // Hidden and shown again: no menu comes back.
    press("Escape");
    std::this_thread::sleep_for(400ms);
    if (shown(kPaletteField)) press("Escape");
    (void)wait_for([&] { return !window_shown(); }, 5s);
    press("ctrl+shift+alt+v");
    ASSERT_TRUE(wait_for([&] { return window_shown(); }));
    ASSERT_TRUE(wait_for_keys()) << "the window did not take the keys";
    EXPECT_FALSE(shown("row-context-menu")) << shot("row-menu-back.png");
    EXPECT_FALSE(shown("history-confirm-dialog"));
    press("Escape");
    (void)wait_for([&] { return !window_shown(); }, 5s);
  }
  EXPECT_FALSE(history_id_of("alpha").empty()) << "a row was deleted";
}

TEST_F(HeldKeysJourney, TabAndShiftTabStayInsideTheShortcutHelpAndThePaletteAndReturnPressesNothingBehind) {
  program_ = start_child({RARARODAR_EXECUTABLE});
  ASSERT_TRUE(wait_for([&] { return !program_window_ids(false).empty(); })) << "no window";
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("words"));
  press("ctrl+shift+v");
  ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the main hotkey showed nothing";
  window_ = first_line(program_window_ids(true));
  ASSERT_TRUE(wait_for_keys()) << "the window did not take the keys";

  for (const char* opener : {"question", "ctrl+shift+p"}) {
    SCOPED_TRACE(opener);
    const std::string surface = std::string(opener) == "question" ? "shortcut-help-dialog" : "command-palette-dialog";
    press(opener);
    ASSERT_TRUE(gets_keys(surface)) << shot("surface-not-focused.png");
    for (const char* key : {"shift+Tab", "Tab"}) {
      for (int step = 1; step <= 5; ++step) {
        const std::string before = focused_control_path();
        press(key);
        (void)wait_for([&] { return focused_control_path() != before; }, 2s);  // the key was handled
        ASSERT_TRUE(gets_keys(surface)) << key << " " << step << " left it: " << shot("surface-left.png");
      }
    }
    shot("surface-after-tabs.png");
    // Return acts inside (the help's close button, the palette's field) and never on the page behind.
    if (surface == "shortcut-help-dialog") {
      press("shift+Tab");
      press("Return");
      EXPECT_TRUE(wait_for([&] { return !shown(surface); })) << shot("help-stays.png");
    } else {
      press("Escape");
      EXPECT_TRUE(wait_for([&] { return !shown(surface); })) << shot("palette-stays.png");
    }
    EXPECT_NE(control_text("status-text"), "変換の固定状態を保存しました。") << "a key pressed a pin behind";
    EXPECT_TRUE(window_shown());
  }
  EXPECT_EQ(test::xclip_paste(), std::optional<std::string>("words")) << "a transformation ran behind";
}

TEST_F(HeldKeysJourney, PageHotkeysUnderTheSetupWizardRaiseItWithItsFocusAndLeaveThePageBehind) {
  ASSERT_NO_FATAL_FAILURE(start_and_show(1000, 900));
  open_settings_showing("settings-ai-setup-open");
  activate();
  ASSERT_TRUE(tab_to("settings-ai-setup-open", 150)) << shot("setup-button-not-reached.png");
  press("Return");
  std::string wizard;
  ASSERT_TRUE(wait_for([&] { return !(wizard = visible_window("AI セットアップウィザード")).empty(); }))
      << shot("no-wizard.png");
  ASSERT_TRUE(becomes_active(wizard));
  ASSERT_TRUE(gets_keys("settings-ai-setup-cancel")) << shot("wizard-not-focused.png");

  ASSERT_NO_FATAL_FAILURE(hotkeys_only_raise(wizard, "settings-ai-setup-open"));
  EXPECT_TRUE(gets_keys("settings-ai-setup-cancel")) << shot("wizard-focus-lost.png");
  shot("wizard-after-hotkeys.png");

  // The window manager's activation of the main window goes on to the wizard: the keys never die.
  (void)run({"xdotool", "windowactivate", window_});
  EXPECT_TRUE(becomes_active(wizard)) << shot("main-window-took-activation.png");

  // The wizard's keys work: Escape closes it and the main window takes the keys again.
  press("Escape");
  EXPECT_TRUE(wait_for([&] { return visible_window("AI セットアップウィザード").empty(); }))
      << shot("wizard-stays.png");
  EXPECT_TRUE(becomes_active(window_));
  press("ctrl+shift+s");
  EXPECT_TRUE(wait_for([&] { return shown("snippets-page-title"); }))
      << "the hotkey does nothing after the wizard: " << shot("dead-after-wizard.png");
}

TEST_F(HeldKeysJourney, PageHotkeysUnderTheSaveDialogRaiseItAndLeaveTheHomePageBehind) {
  program_ = start_child({RARARODAR_EXECUTABLE});
  ASSERT_TRUE(wait_for([&] { return !program_window_ids(false).empty(); })) << "no window";
  ASSERT_NO_FATAL_FAILURE(ask_to_save_a_copied_image());
  // The dialog is the program's one visible window besides the main window.
  std::string dialog;
  ASSERT_TRUE(wait_for(
      [&] {
        auto found =
            run({"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(program_), "--name", "."});
        if (!found || found->exit_status != 0) return false;
        std::istringstream ids(found->output);
        for (std::string id; std::getline(ids, id);) {
          if (!id.empty() && id != window_) dialog = id;
        }
        return !dialog.empty();
      },
      20s))
      << shot("no-save-dialog.png");
  ASSERT_TRUE(becomes_active(dialog));
  ASSERT_NO_FATAL_FAILURE(hotkeys_only_raise(dialog, "home_page"));
  shot("save-dialog-after-hotkeys.png");
  press("Escape");
  EXPECT_TRUE(becomes_active(window_)) << shot("save-dialog-stays.png");
  EXPECT_TRUE(program_running());
}

}  // namespace
}  // namespace rararodar
