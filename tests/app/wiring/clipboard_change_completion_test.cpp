/*
 * Checks how the result of one clipboard change is turned into words for the user. A completion
 * carries a status plus flags, and two functions derive from it an optional status line text and
 * an optional tray text. complete_clipboard_change then takes the completion and hands the tray
 * text to a callback. The tables pair inputs with exact wording, and the cases with flags show
 * which of them win over the plain status.
 */
#include <gtest/gtest.h>

#include "app/wiring/clipboard_change_completion.h"
#include "ui/main_window.h"

namespace rararodar {
namespace {

// Sets only the status. Tests that need a flag set it afterwards, and the rest keep their
// defaults.
ClipboardChangeCompletion with_status(ClipboardCaptureStatus status) {
  ClipboardChangeCompletion completion;
  completion.status = status;
  return completion;
}

TEST(ClipboardChangeCompletion, StatusLineForEachOutcome) {
  // No text means that the change has nothing to say on the status line. The last row casts a raw
  // 7 to the enum and expects the same words as NotSaved.
  struct Case {
    ClipboardCaptureStatus status;
    std::optional<std::string_view> text;
  } cases[] = {
      {ClipboardCaptureStatus::AlreadySeen, std::nullopt},
      {ClipboardCaptureStatus::OwnWrite, std::nullopt},
      {ClipboardCaptureStatus::NothingOffered, std::nullopt},
      {ClipboardCaptureStatus::NonTextIgnored, "Non-text clipboard update ignored."},
      {ClipboardCaptureStatus::Saved, "Clipboard text saved to history."},
      {ClipboardCaptureStatus::SavedMovedToTop, "Clipboard text saved to history."},
      {ClipboardCaptureStatus::NotSaved, "Clipboard update was not saved."},
      {static_cast<ClipboardCaptureStatus>(7), "Clipboard update was not saved."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(clipboard_change_status_text(with_status(c.status)), c.text) << testing::PrintToString(c.status);
  }
  // The history told what became of the write itself (a changed history.json merged, a copy not kept): its
  // message on the status line stays.
  for (const auto status : {ClipboardCaptureStatus::Saved, ClipboardCaptureStatus::NotSaved}) {
    // Both statuses have a text in the table above, so the empty result here is due to
    // history_told alone.
    auto told = with_status(status);
    told.history_told = true;
    EXPECT_EQ(clipboard_change_status_text(told), std::nullopt) << testing::PrintToString(status);
  }
}

// A copy the full disk refused names the disk, and one too large to read names its limit, on the status line and
// hands the tray the same words in Japanese; no other change gives the tray anything.
TEST(ClipboardChangeCompletion, ACopyRefusedForSpaceOrSizeNamesTheCauseAndReachesTheTray) {
  // The "history told" row sets out_of_space as well and still expects neither text, so
  // history_told wins over the disk message. "refused otherwise" has a status text but no tray
  // text: a plain refusal stays in the window.
  struct Case {
    const char* name;
    ClipboardCaptureStatus status;
    bool out_of_space;
    bool history_told;
    OversizedCopy oversized;
    std::optional<std::string> status_text;
    std::optional<std::string> tray_text;
  } cases[] = {
      {"refused for space", ClipboardCaptureStatus::NotSaved, true, false, OversizedCopy::None,
       "Clipboard update was not saved. No space is left on the disk.",
       "クリップボードの更新を保存できませんでした。ディスクの空き容量がありません。"},
      {"refused otherwise", ClipboardCaptureStatus::NotSaved, false, false, OversizedCopy::None,
       "Clipboard update was not saved.", std::nullopt},
      {"the history told", ClipboardCaptureStatus::NotSaved, true, true, OversizedCopy::None, std::nullopt,
       std::nullopt},
      {"saved", ClipboardCaptureStatus::Saved, false, false, OversizedCopy::None, "Clipboard text saved to history.",
       std::nullopt},
      {"a text too large", ClipboardCaptureStatus::NotSaved, false, false, OversizedCopy::Text,
       "Clipboard update was not saved because the text is larger than 4 MiB.",
       "テキストが 4 MiB を超えているため、クリップボードの更新を保存できませんでした。"},
      {"an image too large", ClipboardCaptureStatus::NotSaved, false, false, OversizedCopy::Image,
       "Clipboard update was not saved because the image is larger than 64 MiB.",
       "画像が 64 MiB を超えているため、クリップボードの更新を保存できませんでした。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto completion = with_status(c.status);
    completion.out_of_space = c.out_of_space;
    completion.history_told = c.history_told;
    completion.oversized = c.oversized;
    // Both texts are read before the completion is moved into complete_clipboard_change below.
    EXPECT_EQ(clipboard_change_status_text(completion), c.status_text);
    EXPECT_EQ(clipboard_change_tray_text(completion), c.tray_text);
    // The window is gone (closed, or never made): the tray is still told.
    std::vector<std::pair<std::string, bool>> told;
    MainWindow window;
    complete_clipboard_change(window, std::move(completion), {}, [&](const std::string& text, bool standing) {
      told.emplace_back(text, standing);
    });
    // The whole list is compared, so a second call to the tray fails as surely as a missing one.
    // The flag is expected to be false, meaning the message is not a standing one.
    const auto expected_told = c.tray_text ? std::vector<std::pair<std::string, bool>>{{*c.tray_text, false}}
                                           : std::vector<std::pair<std::string, bool>>{};
    EXPECT_EQ(told, expected_told);
  }
}

// Goes up the order of precedence: expired replaces the text of Saved, failed gives a text where
// AlreadySeen has none, and a captured image replaces the failure.
TEST(ClipboardChangeCompletion, ScreenCaptureOutcomesComeBeforeTheStatus) {
  auto expired = with_status(ClipboardCaptureStatus::Saved);
  expired.screen_capture_expired = true;
  EXPECT_EQ(clipboard_change_status_text(expired), "画面キャプチャの待機がタイムアウトしました。");
  auto failed = with_status(ClipboardCaptureStatus::AlreadySeen);
  failed.screen_capture_failed = true;
  EXPECT_EQ(clipboard_change_status_text(failed), "画面キャプチャ画像を取得できませんでした。");
  // Holds only the text "x", yet the success message is expected: what counts is that
  // captured_screen_image is set, not what is in it.
  auto image = assemble_clipboard_data(ClipboardParts{.text = "x"});
  ASSERT_TRUE(image);
  // screen_capture_failed is still true here, so the next check shows the image winning over the
  // failure.
  failed.captured_screen_image = std::move(*image);
  EXPECT_EQ(clipboard_change_status_text(failed), "画面キャプチャ画像を取得しました。");
}

}  // namespace
}  // namespace rararodar
