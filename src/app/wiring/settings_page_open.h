#pragma once

// Opening the settings page, from either navigation bar, the palette or the tray: unsaved edits of the form
// give way to the saved values, the status line says the form is saved, and the page's approvals list and
// model catalogs are read again.

#include <functional>

#include "app/window/handler_context.h"
#include "ui/main_window.h"

namespace rararodar {

// Calls the approvals' and the catalogs' own refresh; a part the program runs without is skipped.
void open_settings_page(MainWindow& window, const HandlerContext& context);

// The open as a handler runs it: inside the lifecycle gate, on the UI thread, on a live window. The
// navigation bars reach it through open_settings_requested, the tray and the hotkeys through the resident
// wiring.
std::function<void(MainWindow&)> settings_page_opener(HandlerContext context);
void install_open_settings_handler(MainWindow& window, const HandlerContext& context);

}  // namespace rararodar
