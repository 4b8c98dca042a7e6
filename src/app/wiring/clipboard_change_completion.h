#pragma once

// The UI-thread half of the capture road: what a handled clipboard change shows in the main window, and on the
// tray while the window is hidden.

#include <functional>
#include <optional>
#include <string>

#include "app/wiring/history_notice.h"
#include "services/clipboard_capture.h"

namespace rararodar {

class MainWindow;

// The status line for the change; none when the line keeps its text (already seen, our own write).
std::optional<std::string> clipboard_change_status_text(const ClipboardChangeCompletion& completion);

// The tray's message for a copy too large to read or one the history refused for want of disk space: the status
// line's words, in the user's language; none for every other change, which the status line alone tells.
std::optional<std::string> clipboard_change_tray_text(const ClipboardChangeCompletion& completion);

// Writes the status line, hands the tray its message (shown while the window is hidden) and, after a save,
// calls `history_saved` (the history list refresh, once it exists). The record, and with it the gate token, is
// released when this returns.
void complete_clipboard_change(MainWindow& window, ClipboardChangeCompletion completion,
                               const std::function<void()>& history_saved, const HistoryNoticeTray& tray = {});

}  // namespace rararodar
