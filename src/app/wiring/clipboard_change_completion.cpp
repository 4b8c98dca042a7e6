#include "app/wiring/clipboard_change_completion.h"

#include <string>

#include "transform/status_text_localization.h"
#include "ui/main_window.h"

namespace rararodar {

namespace {

constexpr std::string_view NOT_SAVED = "Clipboard update was not saved.";
constexpr std::string_view TEXT_TOO_LARGE = "Clipboard update was not saved because the text is larger than 4 MiB.";
constexpr std::string_view IMAGE_TOO_LARGE = "Clipboard update was not saved because the image is larger than 64 MiB.";

std::optional<std::string> oversized_copy_text(OversizedCopy oversized) {
  switch (oversized) {
    case OversizedCopy::Text: return std::string(TEXT_TOO_LARGE);
    case OversizedCopy::Image: return std::string(IMAGE_TOO_LARGE);
    case OversizedCopy::None: break;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> clipboard_change_status_text(const ClipboardChangeCompletion& completion) {
  if (completion.captured_screen_image) return "画面キャプチャ画像を取得しました。";
  if (completion.screen_capture_expired) return "画面キャプチャの待機がタイムアウトしました。";
  if (completion.screen_capture_failed) return "画面キャプチャ画像を取得できませんでした。";
  switch (completion.status) {
    case ClipboardCaptureStatus::AlreadySeen:
    case ClipboardCaptureStatus::OwnWrite:
    case ClipboardCaptureStatus::NothingOffered: return std::nullopt;
    case ClipboardCaptureStatus::NonTextIgnored: return "Non-text clipboard update ignored.";
    default: break;
  }
  if (auto oversized = oversized_copy_text(completion.oversized)) return oversized;
  // The history's own message, which came first, stays.
  if (completion.history_told) return std::nullopt;
  switch (completion.status) {
    case ClipboardCaptureStatus::Saved:
    case ClipboardCaptureStatus::SavedMovedToTop: return "Clipboard text saved to history.";
    default: return write_failure_status(NOT_SAVED, completion.out_of_space);
  }
}

std::optional<std::string> clipboard_change_tray_text(const ClipboardChangeCompletion& completion) {
  if (auto oversized = oversized_copy_text(completion.oversized)) return localize_status_text(*oversized);
  const bool refused = completion.status == ClipboardCaptureStatus::NotSaved && completion.out_of_space;
  if (!refused || completion.history_told) return std::nullopt;
  return localize_status_text(write_failure_status(NOT_SAVED, true));
}

void complete_clipboard_change(MainWindow& window, ClipboardChangeCompletion completion,
                               const std::function<void()>& history_saved, const HistoryNoticeTray& tray) {
  if (tray) {
    if (auto message = clipboard_change_tray_text(completion)) tray(*message, false);
  }
  if (!window.alive()) return;
  const bool saved = !completion.captured_screen_image && !completion.screen_capture_expired &&
                     !completion.screen_capture_failed &&
                     (completion.status == ClipboardCaptureStatus::Saved ||
                      completion.status == ClipboardCaptureStatus::SavedMovedToTop);
  if (saved && history_saved) history_saved();
  if (auto text = clipboard_change_status_text(completion)) window.set_status_text(*text);
}

}  // namespace rararodar
