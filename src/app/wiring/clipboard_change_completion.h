#pragma once

// The UI-thread half of the capture road: what a handled clipboard change shows in the main window.

#include <functional>
#include <optional>
#include <string_view>

#include "services/clipboard_capture.h"

namespace rararodar {

class MainWindow;

// The status line for the change; none when the line keeps its text (already seen, our own write).
std::optional<std::string_view> clipboard_change_status_text(const ClipboardChangeCompletion& completion);

// Writes the status line and, after a save, calls `history_saved` (the history list refresh, once it
// exists). The record, and with it the gate token, is released when this returns.
void complete_clipboard_change(MainWindow& window, ClipboardChangeCompletion completion,
                               const std::function<void()>& history_saved);

}  // namespace rararodar
