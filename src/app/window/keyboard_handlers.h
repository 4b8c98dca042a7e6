#pragma once

// The home page's keys and the recording of a global hotkey into a settings field. The history and
// snippets pages' keys are their own (app/history_page/history_keys.h, app/snippets_page/snippet_keys.h).

#include <string_view>

#include "app/window/handler_context.h"
#include "ui/hotkey_recording.h"
#include "ui/main_window.h"

namespace rararodar {

// Whether the home page's key table handled the key; its actions still go through the window's invokers.
// On any other page nothing is handled.
bool handle_shortcut_key(MainWindow& window, std::string_view key, bool ctrl, bool alt);

// One key press while a hotkey field records.
void handle_hotkey_key(MainWindow& window, std::string_view raw_key, const HotkeyModifiers& held);
void install_hotkey_capture_handler(MainWindow& window, const HandlerContext& context);

}  // namespace rararodar
