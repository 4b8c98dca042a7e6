#pragma once

// The home and history pages' keys (one table per page) and the recording of a global hotkey into a
// settings field. The snippets page's keys are its own (app/snippets_page/snippet_keys.h).

#include <string_view>

#include "app/window/handler_context.h"
#include "ui/hotkey_recording.h"
#include "ui/main_window.h"

namespace rararodar {

// Whether the home or history page's key table handled the key; the actions go through the window's
// invokers. On any other page nothing is handled.
bool handle_shortcut_key(MainWindow& window, std::string_view key, bool ctrl, bool alt);

// One key press while a hotkey field records.
void handle_hotkey_key(MainWindow& window, std::string_view raw_key, const HotkeyModifiers& held);
void install_hotkey_capture_handler(MainWindow& window, const HandlerContext& context);

}  // namespace rararodar
