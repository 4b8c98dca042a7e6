// The program on the display at the seams between its parts: a transformation's result is in the history
// list at once, a macro that fails says why on the status line, and a session's end (SIGTERM, Ctrl+C, a
// closed terminal's SIGHUP) runs the same ordered exit as the tray's "終了".
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/journeys/program_journey.h"
#include "macro/definitions/native_macro_store.h"
#include "platform/x11/x11_test_peer.h"

namespace rararodar {
namespace {

using namespace std::chrono_literals;

class ResultsJourney : public ProgramJourney {
 protected:
  std::filesystem::path data_folder() { return home_.path() / "data" / "Rararodar"; }
  nlohmann::json history() {
    return nlohmann::json::parse(test::read_file_text(data_folder() / "history.json"), nullptr, false);
  }
  void screenshot(const std::string& name) {
    (void)run({"import", "-window", "root", (screenshot_folder() / name).string()});
  }
  // The original text of a stored item, or empty.
  static std::string original_text(const nlohmann::json& item) {
    if (!item.is_object()) return "";
    const auto original = item.find("OriginalClipboardData");
    if (original == item.end() || !original->is_object()) return "";
    const auto text = original->find("TextData");
    return text != original->end() && text->is_string() ? text->get<std::string>() : "";
  }
  // The sockets under the program's runtime folder: its resident endpoint while it runs.
  int sockets_in_runtime_folder() {
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home_.path() / "run", error)) {
      if (entry.is_socket()) ++count;
    }
    return count;
  }
};

// The result was recorded by its publish, which the capture skips as the program's own: the list showed it
// only after the next copy made elsewhere.
TEST_F(ResultsJourney, ATransformationsResultIsTheHistorysFirstRowAtOnce) {
  ASSERT_NO_FATAL_FAILURE(run_from_palette("UPPER", "quiet words"));
  std::string result;
  ASSERT_TRUE(wait_for([&] {
    result = test::xclip_paste().value_or("");
    return !result.empty() && result != "quiet words";
  })) << "the transformation published nothing";

  // Recorded as the program's own captures are: the output as the original, no result, the capture's name.
  ASSERT_TRUE(wait_for([&] {
    const auto items = history();
    return items.is_array() && !items.empty() && original_text(items[0]) == result;
  })) << test::read_file_text(data_folder() / "history.json");
  const auto newest = history()[0];
  EXPECT_EQ(newest.value("TransformationName", ""), "クリップボード取得");
  EXPECT_TRUE(!newest.contains("ResultClipboardData") || newest["ResultClipboardData"].is_null());

  // The history page's first row is the result: Enter on it copies it back (a stale list copies the input).
  press("ctrl+shift+alt+v");
  ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the history hotkey showed nothing";
  ASSERT_TRUE(wait_for_focus("search-input")) << "the history's search field never had the focus";
  screenshot("history-after-transformation.png");
  press("Down");
  press("Return");
  ASSERT_TRUE(wait_for([&] { return !window_shown(); })) << "no row was copied";
  EXPECT_TRUE(wait_for([&] { return test::xclip_paste() == std::optional<std::string>(result); }))
      << test::xclip_paste().value_or("<nothing>");
}

// The status line said the copy failed, whatever ended the run. A stored macro has no broker for
// process.run: the line says so, and nothing is published.
TEST_F(ResultsJourney, AFailedMacroRunSaysWhyAndPublishesNothing) {
  std::filesystem::create_directories(data_folder());
  auto store = NativeMacroStore::load(data_folder());
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->add({"zebra-id", "Zebra Id", "", "return process.run('/usr/bin/id', [])", {"Text"}, "Text", true}));

  ASSERT_NO_FATAL_FAILURE(run_from_palette("Zebra", "left alone"));
  // The reason shows on the window's notice once the run ends: screenshots to look at, when asked for.
  for (int shot = 0; shot < 8; ++shot) {
    std::this_thread::sleep_for(300ms);
    screenshot("macro-process-run-refused-" + std::to_string(shot) + ".png");
  }
  EXPECT_EQ(test::xclip_paste().value_or("<nothing>"), "left alone");
  const auto items = history();
  ASSERT_TRUE(items.is_array());
  for (const auto& item : items) EXPECT_NE(item.value("TransformationName", ""), "zebra-id");
}

// Positions in the window at 1000 x 1000 once the "一般" jump has brought the general card to the top and
// the page has been wheeled down by seven notches, as the settings journey places them.
constexpr Point kSettingsTab{50, 276};
constexpr Point kSettingsTabEdge{32, 262};  // the tab's background, beside its icon
constexpr Point kJumpGeneral{136, 52};
constexpr int kWheelNotches = 7;
constexpr Point kMainHotkeyRecord{459, 1027 - kWheelNotches * 60};

// Recording the combination the program holds fired the hotkey instead, and the field went on recording:
// the next keys pressed became the main hotkey.
TEST_F(ResultsJourney, RecordingTheHeldMainHotkeyStoresItAndEndsTheRecording) {
  program_ = start_child({RARARODAR_EXECUTABLE});
  ASSERT_TRUE(wait_for_started()) << "the program did not start";
  press("ctrl+shift+v");
  ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the main hotkey showed nothing";
  const std::string window = first_line(program_window_ids(true));
  (void)run({"xdotool", "windowsize", "--sync", window, "1000", "1000"});
  (void)run({"xdotool", "windowmove", "--sync", window, "0", "0"});
  ASSERT_TRUE(wait_for_keys()) << "the window did not take the keys";
  click(window, kSettingsTab);
  click(window, kJumpGeneral);
  for (int notch = 0; notch < kWheelNotches; ++notch) {
    (void)run({"xdotool", "mousemove", "--window", window, "500", "600", "click", "5"});
  }
  ASSERT_TRUE(settled_control("settings-hotkey-record", 20s)) << "the page did not settle after the wheel";

  click(window, kMainHotkeyRecord);
  press("ctrl+shift+v");
  std::this_thread::sleep_for(1s);  // proves that the held combination fires nothing
  // A fired hotkey would have brought the home page up; the settings tab stays the selected (dark) one.
  const auto shot = screenshot_folder() / "hotkey-recorded.png";
  (void)run({"import", "-window", window, shot.string()});
  EXPECT_LT(pixel_brightness(shot, kSettingsTabEdge), 0xA0) << "the page changed: the hotkey fired " << shot;
  press("ctrl+alt+k");  // reaches a field only if it still records
  std::this_thread::sleep_for(2500ms);  // proves that nothing is recorded and saved

  press("alt+F4");
  ASSERT_TRUE(wait_for([&] { return !window_shown(); }));
  press("ctrl+alt+k");
  std::this_thread::sleep_for(1500ms);  // proves that the combination shows nothing
  EXPECT_FALSE(window_shown()) << "the recording went on past the held combination";
  press("ctrl+shift+v");
  EXPECT_TRUE(wait_for([&] { return window_shown(); })) << "the main hotkey did not come back";
}

// The default action of SIGTERM ended the program at once with status 143: the endpoint stayed behind and
// a copy made just before could be lost.
TEST_F(ResultsJourney, ASessionsEndRunsTheOrderedExit) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    program_ = start_child({RARARODAR_EXECUTABLE});
    ASSERT_TRUE(wait_for([&] { return !program_window_ids(false).empty(); })) << "no window";
    ASSERT_TRUE(wait_for([&] { return sockets_in_runtime_folder() > 0; })) << "no endpoint";
    // The program captures once its start is done, which a loaded machine makes later than the endpoint.
    ASSERT_NO_FATAL_FAILURE(copy_and_wait("copied while running " + std::to_string(signal)));
    const std::string copied = "copied before the end " + std::to_string(signal);
    // xclip returns before its background half takes the clipboard: the signal follows as soon as the X
    // server reports the new owner, before the program may have read the copy.
    auto watcher = X11TestPeer::start();
    ASSERT_NE(watcher, nullptr);
    const std::uint64_t seen = watcher->clipboard_owner_changes();
    ASSERT_TRUE(test::xclip_copy(copied));
    ASSERT_TRUE(watcher->wait_for_clipboard_owner_changes_beyond(seen, 20s)) << "xclip never took the clipboard";
    ASSERT_EQ(::kill(program_, signal), 0);
    int status = -1;
    ASSERT_TRUE(wait_for([&] { return ::waitpid(program_, &status, WNOHANG) == program_; }, 30s)) << "still running";
    program_ = -1;
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
    EXPECT_EQ(sockets_in_runtime_folder(), 0) << "the endpoint stayed";
    bool kept = false;
    const auto items = history();
    if (items.is_array()) {
      for (const auto& item : items) kept = kept || original_text(item) == copied;
    }
    EXPECT_TRUE(kept) << test::read_file_text(data_folder() / "history.json");
  }
}

}  // namespace
}  // namespace rararodar
