#pragma once

// The handlers that move the user around the window from the command palette and edit the settings
// form: the command dispatcher, the settings-field edit buffer and the settings auto-save trigger.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "runtime/lifecycle_gate.h"
#include "ui/main_window.h"
#include "ui/settings_page.h"

namespace rararodar {

inline constexpr std::string_view kCaptureStartFailedText = "画面キャプチャを開始できませんでした。";
inline constexpr std::string_view kCaptureToolMissingText =
    "画面キャプチャを開始できませんでした。範囲をクリップボードへ撮る画面キャプチャツール"
    "（flameshot、spectacle、gnome-screenshot、xfce4-screenshooter のいずれか）をインストールしてください。";
inline constexpr std::string_view kCaptureStartedText =
    "範囲を選択してください。画像がクリップボードに入ると変換候補を表示します。";
inline constexpr std::string_view kCaptureCancelledText = "画面キャプチャの待機をキャンセルしました。";
inline constexpr std::string_view kCaptureNotWaitingText = "画面キャプチャは待機していません。";

// What the screen-capture commands need of the capture workflow (app/wiring/screen_capture_commands.h).
class ScreenCaptureCommands {
 public:
  virtual ~ScreenCaptureCommands() = default;
  // Nothing when the clip started and its wait (and timeout) is armed, else the launcher's error text.
  [[nodiscard]] virtual std::expected<void, std::string> start() = 0;
  // true when a wait was open and is now cancelled.
  virtual bool cancel() = 0;
};

// What a palette command asks of the pages. Their handlers live above this folder, so the wiring hands
// them in (app/wiring/palette_page_requests.h: PalettePageRequests).
class PalettePages {
 public:
  virtual ~PalettePages() = default;
  virtual void open_settings(MainWindow& window) = 0;
  // `settings` holds the saved values with only the theme turned.
  virtual void save_settings(MainWindow& window, const SaveSettingsRequest& settings) = 0;
  // Runs the transformation or macro on the home page's input.
  virtual void run_transformation(MainWindow& window, const std::string& transformation_id) = 0;
  virtual void copy_snippet(MainWindow& window, const std::string& snippet_id) = 0;
};

// Runs one palette command; a page's part goes to `pages` before the palette closes. A recognised command
// closes the palette; an unknown one leaves it open with the rejection in the status line.
void run_palette_command(MainWindow& window, std::string_view command, ScreenCaptureCommands& capture,
                         PalettePages& pages);

void install_execute_command_handler(MainWindow& window, std::shared_ptr<LifecycleGate> gate,
                                     std::thread::id ui_thread, std::shared_ptr<ScreenCaptureCommands> capture,
                                     std::shared_ptr<PalettePages> pages);

// Commits the open edit of a settings field, then opens `field_id` for editing.
void commit_and_begin_settings_field(SettingsPage& page, std::string_view field_id);
void install_settings_field_commit_handler(MainWindow& window, std::shared_ptr<LifecycleGate> gate,
                                           std::thread::id ui_thread);

// Notes a change of one settings group ("general" or "ai") for the autosave (app/settings_page/
// settings_autosave.h, above this folder, so the caller hands it in). Every road that changes a setting
// notes it through the same pending flags (the handler context's pending_settings_changes), so a burst
// of changes from the form, a recorded hotkey and the AI provider choice gives one save.
using SettingsChangeNote = std::function<void(MainWindow&, std::string_view group)>;

// settings_changed(group): the form's own edits.
void install_settings_changed_handler(MainWindow& window, std::thread::id ui_thread, SettingsChangeNote note);

}  // namespace rararodar
