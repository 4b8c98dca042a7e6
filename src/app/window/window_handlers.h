#pragma once

// Window-level handlers of the main window: hide, drag, the settings page's discard, the licence notices,
// and the status text translation. The settings page's open is app/wiring/settings_page_open.h.

#include "app/settings_form/settings_page_services.h"
#include "app/window/handler_context.h"
#include "ui/settings_page.h"

namespace rararodar {

class MainWindow;

void install_hide_window_handler(MainWindow& window, const HandlerContext& context);
void install_window_drag_handler(MainWindow& window, const HandlerContext& context);
void install_discard_settings_handler(MainWindow& window, const HandlerContext& context);
void install_show_license_handler(MainWindow& window, const HandlerContext& context);
void install_localize_text_handler(MainWindow& window, const HandlerContext& context);

// The discard itself: every settings field back to its saved copy, and the AI section's switches too.
void discard_settings_changes(SettingsPage& page, const SettingsPageServices& services);

}  // namespace rararodar
