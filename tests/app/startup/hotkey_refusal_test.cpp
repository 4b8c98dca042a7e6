// What a start stopped by a taken hotkey says: it said only "a hotkey is already taken by another program".
#include <gtest/gtest.h>

#include "app/startup/hotkey_refusal.h"

namespace rararodar {
namespace {

// The settings object keeps its defaults except for the snippet hotkey, so three rows expect
// default keys and one a changed key. Both languages are compared whole, so a change of wording
// has to be made here as well.
TEST(HotkeyRefusal, ATakenHotkeyNamesItsKeySettingFileAndTheWayOut) {
  AppSettings settings;
  // Set away from the default so that the Snippets row proves the key is read from the settings.
  // The message closes up the spaces: "Alt + F9" is shown as "Alt+F9".
  settings.snippet_hot_key = "Alt + F9";
  const std::filesystem::path file = "/home/u/.local/share/Rararodar/settings.json";
  struct Case {
    HotkeySlot slot;
    const char* key;
    const char* setting;
  } cases[] = {
      {HotkeySlot::Main, "Ctrl+Shift+V", "UiHotKey"},
      {HotkeySlot::History, "Ctrl+Shift+Alt+V", "UiHotKey2"},
      {HotkeySlot::Snippets, "Alt+F9", "SnippetHotKey"},
      {HotkeySlot::CommandPalette, "Ctrl+Shift+P", "CommandPaletteHotKey"},
  };
  for (const auto& c : cases) {
    const auto text = hotkey_refusal_text({ResidentError::HotkeyAlreadyRegistered, c.slot}, settings, file);
    const std::string setting = c.setting;
    EXPECT_EQ(text.english, "the hotkey " + std::string(c.key) + " (" + setting +
                                ") is already taken by another program; to start anyway, set \"" + setting +
                                "\" in " + file.string() + " to another combination, or to \"\" for no hotkey, and "
                                "start again");
    EXPECT_EQ(text.japanese, "ホットキー " + std::string(c.key) + "（" + setting +
                                 "）は他のプログラムに使われているため、起動できません。" + file.string() + " の \"" +
                                 setting + "\" を別の組み合わせ（ホットキーなしは \"\"）に書き換えてから、もう一度起動して"
                                 "ください。");
  }
}

// The slot decides the text only where the failure concerns a hotkey. Without a slot a taken
// hotkey gets the general sentence, and a window failure ignores the slot it is given.
TEST(HotkeyRefusal, AFailureOfNoSlotKeepsItsGeneralText) {
  const AppSettings settings;
  EXPECT_EQ(hotkey_refusal_text({ResidentError::HotkeyAlreadyRegistered, std::nullopt}, settings, "/s.json").english,
            "a hotkey is already taken by another program");
  EXPECT_EQ(hotkey_refusal_text({ResidentError::ResidentWindowFailed, HotkeySlot::History}, settings, "/s.json").english,
            "the resident window could not be started");
  const auto failed = hotkey_refusal_text({ResidentError::HotkeyRegistrationFailed, HotkeySlot::CommandPalette}, settings, "/s.json");
  // Position 0 means the text starts with these words; what follows them is left open.
  EXPECT_EQ(failed.english.find("the hotkey Ctrl+Shift+P (CommandPaletteHotKey) could not be registered"), 0u)
      << failed.english;
}

}  // namespace
}  // namespace rararodar
