// Modal dialogs of the real program driven by keys alone: each takes the keys when it opens, keeps Tab and
// Shift+Tab among its own controls, closes with Escape, and keeps the keys while page hotkeys and the
// palette's hotkey are pressed; nothing behind the backdrop runs. A status notice stays on the settings page.
// RARARODAR_SCREENSHOT_DIR keeps the screenshots for a look.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ai/fake_provider_server.h"
#include "app/journeys/settings_journey.h"
#include "macro/definitions/native_macro_store.h"

namespace rararodar {
namespace {

using namespace std::chrono_literals;

class ModalDialogJourney : public SettingsJourney {
 protected:
  // Presses `key` `times` times; the dialog named `dialog` must hold the keys after each.
  void keys_stay_inside(const std::string& dialog, const std::string& key, int times) {
    for (int step = 1; step <= times; ++step) {
      press(key);
      std::this_thread::sleep_for(150ms);  // proves that the key does not take the focus out
      ASSERT_TRUE(gets_keys(dialog)) << key << " " << step << " left \"" << dialog << "\": " << shot("keys-left.png");
    }
  }
  void save_macro(const std::string& id, const std::string& name, const std::string& script) {
    std::filesystem::create_directories(data());
    auto store = NativeMacroStore::load(data());
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->add({id, name, "", script, {"Text"}, "Text", true}));
  }
  static bool clipboard_is(const std::string& text) { return test::xclip_paste() == std::optional<std::string>(text); }
  static bool clipboard_stays(const std::string& text) {
    std::this_thread::sleep_for(1500ms);  // proves that nothing is copied for a while
    return clipboard_is(text);
  }
  std::string settings_text() const {
    std::ifstream in(data() / "settings.json");
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

TEST_F(ModalDialogJourney, ADeleteConfirmationKeepsItsKeysWhilePageHotkeysArePressedAndNothingBehindItRuns) {
  program_ = start_child({RARARODAR_EXECUTABLE});
  ASSERT_TRUE(wait_for([&] { return !program_window_ids(false).empty(); })) << "no window";
  for (const char* copied : {"alpha", "beta"}) {
    ASSERT_NO_FATAL_FAILURE(copy_and_wait(copied));
  }
  press("ctrl+shift+alt+v");
  ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the history hotkey showed nothing";
  window_ = first_line(program_window_ids(true));
  ASSERT_TRUE(wait_for_keys()) << "the window did not take the keys";
  press("Down");
  press("Delete");
  ASSERT_TRUE(gets_keys("history-confirm-cancel")) << shot("confirm-not-focused.png");

  // The snippets and home hotkeys and the palette's: the window stays as it is, the question and its focus too.
  for (const char* hotkey : {"ctrl+shift+s", "ctrl+shift+v", "ctrl+shift+p"}) {
    press(hotkey);
    std::this_thread::sleep_for(800ms);  // proves that the hotkey leaves the question alone
    EXPECT_TRUE(has_keys("history-confirm-cancel")) << hotkey << " took the keys: " << shot("confirm-after-hotkey.png");
  }
  EXPECT_TRUE(shown("history-list")) << "the page behind the question changed";
  EXPECT_FALSE(shown(kPaletteField)) << "the palette opened over the question";
  shot("confirm-after-hotkeys.png");
  keys_stay_inside("history-confirm-dialog", "Tab", 3);
  keys_stay_inside("history-confirm-dialog", "shift+Tab", 3);

  // Back on キャンセル, Return cancels: nothing is deleted and no transformation runs over the clipboard.
  ASSERT_TRUE(has_keys("history-confirm-cancel"));
  press("Return");
  EXPECT_TRUE(wait_for([&] { return !shown("history-confirm-dialog"); })) << shot("confirm-stays.png");
  EXPECT_TRUE(clipboard_stays("beta")) << test::xclip_paste().value_or("<nothing>");
  EXPECT_TRUE(shown("history-list"));
  EXPECT_TRUE(window_shown());
}

TEST_F(ModalDialogJourney, TheLicenseDialogTabsBetweenCloseAndItsScrollingTextAndClosesWithEscape) {
  // Low enough that the notices run past the dialog.
  ASSERT_NO_FATAL_FAILURE(start_and_show(900, 420));
  ASSERT_NO_FATAL_FAILURE(open_settings_by_keys("settings-licenses"));
  ASSERT_TRUE(tab_to("settings-licenses")) << shot("licenses-button-not-reached.png");
  press("Return");
  ASSERT_TRUE(gets_keys("license-close")) << shot("license-not-focused.png");

  press("Tab");
  ASSERT_TRUE(gets_keys("license-text")) << shot("license-text-not-focused.png");
  shot("license-text-focused.png");
  // The text scrolls by keys: its top moves up.
  const auto before = control_rect("license-text");
  ASSERT_TRUE(before);
  press("Page_Down");
  press("Down");
  EXPECT_TRUE(wait_for([&] {
    const auto now = control_rect("license-text");
    return now && now->rect.y < before->rect.y;
  }, 3s)) << shot("license-not-scrolled.png");
  EXPECT_TRUE(has_keys("license-text"));

  press("Tab");
  EXPECT_TRUE(gets_keys("license-close"));
  press("shift+Tab");
  EXPECT_TRUE(gets_keys("license-text"));
  press("shift+Tab");
  EXPECT_TRUE(gets_keys("license-close"));
  press("Tab");
  ASSERT_TRUE(gets_keys("license-text"));
  press("Escape");
  EXPECT_TRUE(wait_for([&] { return !shown("license_dialog"); })) << shot("license-stays.png");
  EXPECT_TRUE(gets_keys("settings-licenses")) << "the keys did not come back to the button that opened it";
  EXPECT_TRUE(window_shown());
}

TEST_F(ModalDialogJourney, TheNetworkDestinationEditorIsFilledByKeysAndEscapeCancelsIt) {
  ASSERT_NO_FATAL_FAILURE(start_and_show(1000, 700));
  ASSERT_NO_FATAL_FAILURE(open_settings_by_keys("network-policy-add"));
  ASSERT_TRUE(tab_to("network-policy-add")) << shot("network-add-not-reached.png");
  press("Return");
  ASSERT_TRUE(gets_keys("network-policy-name")) << shot("network-editor-not-focused.png");

  (void)run({"xdotool", "type", "--delay", "40", "Example"});
  EXPECT_TRUE(wait_for([&] { return control_text("network-policy-name") == "Example"; }, 3s))
      << control_text("network-policy-name");
  // Tab walks the fields and the buttons, and comes round to the first field.
  for (const char* next : {"network-policy-url", "network-policy-methods", "network-policy-skip-confirmation",
                           "network-policy-save", "network-policy-cancel", "network-policy-name"}) {
    press("Tab");
    EXPECT_TRUE(gets_keys(next)) << next << " " << shot("network-editor-tab.png");
  }
  press("shift+Tab");
  EXPECT_TRUE(gets_keys("network-policy-cancel"));
  press("Tab");
  press("Tab");
  ASSERT_TRUE(gets_keys("network-policy-url"));
  (void)run({"xdotool", "type", "--delay", "40", "https://example.com/*"});
  shot("network-editor-filled.png");

  press("Escape");
  EXPECT_TRUE(wait_for([&] { return !shown("network-policy-editor"); })) << shot("network-editor-stays.png");
  EXPECT_TRUE(gets_keys("network-policy-add"));
  EXPECT_EQ(settings_text().find("example.com"), std::string::npos) << "the cancelled destination was saved";
}

TEST_F(ModalDialogJourney, TheAiConsentQuestionIsAgreedToByKeysAndTabNeverLeavesIt) {
  test::FakeProviderServer ollama;
  ollama.respond_with(test::llama3_answering("agreed words"));
  ASSERT_NO_FATAL_FAILURE(save_macro("zebra-ask", "Zebra Ask", "return ai.prompt('Shorten: ' + input)"));
  std::ofstream(data() / "settings.json") << R"({"SelectedAIProvider": "Ollama", "OllamaBaseUrl": ")"
                                          << ollama.base_url() << R"(", "OllamaModelId": "llama3"})";

  ASSERT_NO_FATAL_FAILURE(run_from_palette("Zebra", "a long text"));
  ASSERT_TRUE(wait_for([&] { return has_keys("ai-consent-cancel"); }, 20s)) << shot("consent-not-focused.png");
  keys_stay_inside("ai-consent-dialog", "Tab", 12);
  keys_stay_inside("ai-consent-dialog", "shift+Tab", 12);
  // Return on キャンセル would drop the run; the confirm button is one Tab from it.
  ASSERT_TRUE(tab_to("ai-consent-confirm", 3)) << shot("consent-confirm-not-reached.png");
  shot("consent-confirm-focused.png");
  press("Return");
  EXPECT_TRUE(wait_for([] { return clipboard_is("agreed words"); }, 20s)) << test::xclip_paste().value_or("<nothing>");
  EXPECT_FALSE(shown("ai-consent-dialog"));
}

TEST_F(ModalDialogJourney, TheApprovalQuestionKeepsItsKeysClosesWithOneEscapeAndAlwaysNamesItsDefinition) {
  ASSERT_NO_FATAL_FAILURE(save_macro("zebra-id", "Zebra Id", "return process.runAdvanced('/usr/bin/id', ['-un']);"));
  ASSERT_NO_FATAL_FAILURE(start_and_show(1000, 700));
  ASSERT_NO_FATAL_FAILURE(turn_advanced_mode_on());
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("first"));

  const auto ask = [&] {
    for (int attempt = 0; attempt < 3 && !shown("macro-definition-approval-dialog"); ++attempt) {
      if (attempt > 0) come_back();
      palette("Zebra");
      (void)wait_for([&] { return shown("macro-definition-approval-dialog"); }, 15s);
    }
  };
  ask();
  ASSERT_TRUE(gets_keys("macro-definition-approval-cancel")) << shot("approval-not-focused.png");
  EXPECT_EQ(control_text("macro-definition-approval-id"), "定義 ID: zebra-id");

  // The palette's hotkey opens no palette over the question, and Tab and Return stay with it.
  press("ctrl+shift+p");
  std::this_thread::sleep_for(1000ms);  // proves that no palette opens over the question
  EXPECT_FALSE(shown(kPaletteField)) << shot("approval-palette.png");
  EXPECT_TRUE(has_keys("macro-definition-approval-cancel"));
  keys_stay_inside("macro-definition-approval-dialog", "Tab", 4);
  shot("approval-after-tabs.png");

  // One Escape closes it; no question without a definition is left behind.
  press("Escape");
  EXPECT_TRUE(wait_for([&] { return !shown("macro-definition-approval-dialog"); })) << shot("approval-stays.png");
  std::this_thread::sleep_for(1000ms);  // proves that no second question follows
  EXPECT_FALSE(shown("macro-definition-approval-dialog")) << control_text("macro-definition-approval-id");
  EXPECT_TRUE(clipboard_is("first")) << "nothing runs without the approval";

  // Asked again, it names the definition; approved by keys, the macro runs.
  ask();
  ASSERT_TRUE(gets_keys("macro-definition-approval-cancel"));
  EXPECT_EQ(control_text("macro-definition-approval-id"), "定義 ID: zebra-id");
  ASSERT_TRUE(tab_to("macro-definition-approval-confirm", 3));
  press("Return");
  EXPECT_TRUE(wait_for([] { return !clipboard_is("first") && test::xclip_paste().has_value(); }, 30s))
      << shot("approval-run.png");
  EXPECT_FALSE(shown("macro-definition-approval-dialog"));
}

TEST_F(ModalDialogJourney, AFailedMacroRunFromThePaletteLeavesItsNoticeOnTheSettingsPage) {
  ASSERT_NO_FATAL_FAILURE(save_macro("zebra-fail", "Zebra Fail", "throw new Error('boom');"));
  ASSERT_NO_FATAL_FAILURE(start_and_show(1000, 700));
  ASSERT_NO_FATAL_FAILURE(open_settings_by_keys("macro-add"));
  // The macro section in view, as its jump button shows it.
  ASSERT_TRUE(tab_to("settings-jump-macro")) << shot("jump-not-reached.png");
  press("Return");
  std::optional<ControlRect> macros;
  ASSERT_TRUE(wait_for([&] { return (macros = settled_control("macro-add")) && macros->in_view(); }, 20s))
      << "the jump did not show the macros: " << shot("jump-nowhere.png");
  // The copy's own notice may still be up when the failure comes: the failure's gets its whole time.
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("some text"));

  palette("Zebra");
  const auto failure_shown = [&] {
    return shown("notification_message") &&
           control_text("notification_message").starts_with("マクロを実行できませんでした");
  };
  ASSERT_TRUE(wait_for(failure_shown, 20s)) << control_text("notification_message") << " " << shot("notice-none.png");
  std::this_thread::sleep_for(4500ms);  // proves that the failure's notice gets its whole time
  EXPECT_TRUE(failure_shown()) << "the notice went within 4.5 s: " << shot("notice-gone.png");
  EXPECT_TRUE(shown("macro-add")) << "the settings page is no longer shown";
  shot("notice-on-settings.png");
}

}  // namespace
}  // namespace rararodar
