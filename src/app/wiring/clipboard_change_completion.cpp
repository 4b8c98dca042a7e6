#include "app/wiring/clipboard_change_completion.h"

#include <string>

#include "ui/main_window.h"

namespace rararodar {

std::optional<std::string_view> clipboard_change_status_text(const ClipboardChangeCompletion& completion) {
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
  // The history's own message, which came first, stays.
  if (completion.history_told) return std::nullopt;
  switch (completion.status) {
    case ClipboardCaptureStatus::Saved:
    case ClipboardCaptureStatus::SavedMovedToTop: return "Clipboard text saved to history.";
    default: return "Clipboard update was not saved.";
  }
}

void complete_clipboard_change(MainWindow& window, ClipboardChangeCompletion completion,
                               const std::function<void()>& history_saved) {
  if (!window.alive()) return;
  const bool saved = !completion.captured_screen_image && !completion.screen_capture_expired &&
                     !completion.screen_capture_failed &&
                     (completion.status == ClipboardCaptureStatus::Saved ||
                      completion.status == ClipboardCaptureStatus::SavedMovedToTop);
  if (saved && history_saved) history_saved();
  if (auto text = clipboard_change_status_text(completion)) window.set_status_text(std::string(*text));
}

}  // namespace rararodar
