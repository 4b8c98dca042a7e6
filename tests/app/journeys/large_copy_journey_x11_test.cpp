// A text copy larger than the program keeps (4 MiB), as a user makes one, in the real program: the shown window
// says at once why it was not kept, the home page says what the clipboard holds instead of offering the copy
// before it, Return on the highlighted transformation leaves the user's copy on the clipboard, and a hidden
// window tells it in a notification.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include "app/journeys/program_journey.h"

namespace rararodar {
namespace {

using namespace std::chrono_literals;

constexpr const char* kTooLargeNotice = "テキストが 4 MiB を超えているため、クリップボードの更新を保存できませんでした。";

class LargeCopyJourney : public ProgramJourney {
 protected:
  // 5 MiB of text lines that start with `first`.
  static std::string large_text(const std::string& first) {
    std::string text = first + "\n";
    while (text.size() < 5u << 20) text += "a line of a large copy\n";
    return text;
  }
};

TEST_F(LargeCopyJourney, ALargeTextCopyIsNamedWithTheLimitAndNeverReplaced) {
  program_ = start_child({RARARODAR_EXECUTABLE});
  ASSERT_TRUE(wait_for_started()) << "no window";
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("older words"));
  press("ctrl+shift+v");
  ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the main hotkey showed nothing";
  ASSERT_TRUE(wait_for_keys()) << "the window never took the keys";
  ASSERT_TRUE(wait_for([&] { return control_text("clipboard-preview") == "older words"; }))
      << control_text("clipboard-preview");

  const std::string large = large_text("first large copy");
  ASSERT_TRUE(test::xclip_copy(large));
  EXPECT_TRUE(wait_for([&] { return control_text("status-text") == kTooLargeNotice; }, 20s))
      << control_text("status-text");
  const std::string preview = control_text("clipboard-preview");
  EXPECT_NE(preview.find("4 MiB"), std::string::npos) << preview;
  EXPECT_EQ(preview.find("older words"), std::string::npos) << preview;
  (void)run({"import", "-window", "root", (screenshot_folder() / "home-copy-too-large.png").string()});

  // Return runs the highlighted transformation, which finds nothing to work on.
  press("Return");
  ASSERT_TRUE(wait_for([&] {
    const std::string status = control_text("status-text");
    return status != kTooLargeNotice && status != "変換中です。";
  }, 20s)) << "Return did nothing";
  EXPECT_EQ(control_text("status-text"), "変換IDまたは入力が無効なため実行しませんでした。");
  EXPECT_EQ(test::xclip_paste(), large) << "the large copy was replaced on the clipboard";
  EXPECT_EQ(test::read_file_text(home_.path() / "data" / "Rararodar" / "history.json").find("large copy"),
            std::string::npos);

  // Hidden, the window has the desktop's notification say it.
  press("Escape");
  ASSERT_TRUE(wait_for([&] { return !window_shown(); })) << "Escape did not hide the window";
  ASSERT_TRUE(test::xclip_copy(large_text("second large copy")));
  EXPECT_TRUE(wait_for([&] { return test::read_file_text(notices_log()).find(kTooLargeNotice) != std::string::npos; }))
      << test::read_file_text(notices_log());
}

}  // namespace
}  // namespace rararodar
