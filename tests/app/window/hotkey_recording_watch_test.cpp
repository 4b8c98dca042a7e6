#include <gtest/gtest.h>

#include <QWindow>

#include <vector>

#include "app/window/hotkey_recording_watch.h"
#include "app/window/keyboard_handlers.h"
#include "ui/offscreen_window.h"

namespace rararodar {
namespace {

// Recording the combination the program holds (Ctrl+Shift+V) fired the hotkey instead: the global hotkeys
// are let go while a hotkey field records, and taken back however the recording ends.
class HotkeyRecordingWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.resize(200, 100);
    window_.show();
    test::settle();
  }
  void start_recording(const char* field) {
    facade_.settings_page().set_hotkey_capture_field(field);
    facade_.settings_page().set_hotkey_recording(true);
  }

  bool application_ = (test::ensure_offscreen_application(), true);  // before any Qt object
  MainWindowProperties properties_;
  MainWindow facade_{&properties_};
  QWindow window_;
  std::vector<bool> calls_;
};

TEST_F(HotkeyRecordingWatchTest, HotkeysAreLetGoWhileAHotkeyFieldRecordsAndComeBackHoweverItEnds) {
  HotkeyRecordingWatch watch(&window_, facade_.settings_page(),
                             [this](bool suspended) { calls_.push_back(suspended); });
  EXPECT_TRUE(calls_.empty());

  // The combination is stored: the recording ends.
  start_recording("hotkey");
  EXPECT_EQ(calls_, (std::vector<bool>{true}));
  SettingsPage page = facade_.settings_page();
  handle_hotkey_key(page, settings_page_services(facade_), "V", HotkeyModifiers{true, true, false, false}, [] {});
  EXPECT_EQ(facade_.settings_page().get_hotkey_main_text(), "Ctrl+Shift+V");
  EXPECT_EQ(calls_, (std::vector<bool>{true, false}));

  // A refused combination ends it too.
  start_recording("hotkey-secondary");
  handle_hotkey_key(page, settings_page_services(facade_), "V", HotkeyModifiers{false, false, false, true}, [] {});
  EXPECT_FALSE(facade_.settings_page().get_hotkey_recording());
  EXPECT_EQ(calls_, (std::vector<bool>{true, false, true, false}));

  // Another field taken up (the palette's field editing) ends it; a field that is no hotkey never starts it.
  start_recording("hotkey-snippets");
  facade_.settings_page().set_hotkey_capture_field("theme");
  EXPECT_EQ(calls_.back(), false);
  calls_.clear();
  facade_.settings_page().set_hotkey_recording(false);
  start_recording("theme");
  EXPECT_TRUE(calls_.empty());
  facade_.settings_page().set_hotkey_recording(false);

  // The window hidden while the field records: no key can reach it, so the recording ends.
  start_recording("hotkey-command-palette");
  EXPECT_EQ(calls_, (std::vector<bool>{true}));
  window_.hide();
  test::settle();
  EXPECT_FALSE(facade_.settings_page().get_hotkey_recording());
  EXPECT_EQ(calls_, (std::vector<bool>{true, false}));
}

TEST_F(HotkeyRecordingWatchTest, AWatchThatGoesWhileRecordingGivesTheHotkeysBack) {
  {
    HotkeyRecordingWatch watch(&window_, facade_.settings_page(),
                               [this](bool suspended) { calls_.push_back(suspended); });
    start_recording("hotkey");
  }
  EXPECT_EQ(calls_, (std::vector<bool>{true, false}));
  facade_.settings_page().set_hotkey_recording(false);
  EXPECT_EQ(calls_.size(), 2u) << "a gone watch calls nothing";
}

}  // namespace
}  // namespace rararodar
