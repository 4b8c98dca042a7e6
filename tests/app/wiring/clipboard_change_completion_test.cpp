#include <gtest/gtest.h>

#include "app/wiring/clipboard_change_completion.h"

namespace rararodar {
namespace {

ClipboardChangeCompletion with_status(ClipboardCaptureStatus status) {
  ClipboardChangeCompletion completion;
  completion.status = status;
  return completion;
}

TEST(ClipboardChangeCompletion, StatusLineForEachOutcome) {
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
    auto told = with_status(status);
    told.history_told = true;
    EXPECT_EQ(clipboard_change_status_text(told), std::nullopt) << testing::PrintToString(status);
  }
}

TEST(ClipboardChangeCompletion, ScreenCaptureOutcomesComeBeforeTheStatus) {
  auto expired = with_status(ClipboardCaptureStatus::Saved);
  expired.screen_capture_expired = true;
  EXPECT_EQ(clipboard_change_status_text(expired), "画面キャプチャの待機がタイムアウトしました。");
  auto failed = with_status(ClipboardCaptureStatus::AlreadySeen);
  failed.screen_capture_failed = true;
  EXPECT_EQ(clipboard_change_status_text(failed), "画面キャプチャ画像を取得できませんでした。");
  auto image = assemble_clipboard_data(ClipboardParts{.text = "x"});
  ASSERT_TRUE(image);
  failed.captured_screen_image = std::move(*image);
  EXPECT_EQ(clipboard_change_status_text(failed), "画面キャプチャ画像を取得しました。");
}

}  // namespace
}  // namespace rararodar
