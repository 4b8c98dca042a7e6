#pragma once

// Opening the settings page, from either navigation bar, the palette or the tray: unsaved edits of the form
// give way to the saved values, the status line says the form is saved, and the page's approvals list and
// model catalogs are read again.

#include <functional>

#include "app/settings_form/settings_page_services.h"
#include "app/window/handler_context.h"
#include "ui/main_window.h"
#include "ui/settings_page.h"

namespace rararodar {

// The sections of the page that are read again at each opening; a part the program runs without is empty.
struct SettingsSectionsRefresh {
  std::function<void()> approvals;
  std::function<void()> model_catalogs;
};

void open_settings_page(SettingsPage& page, const SettingsPageServices& services,
                        const SettingsSectionsRefresh& sections);

// The approvals' and the catalogs' own refresh on the window's sections.
SettingsSectionsRefresh settings_sections_refresh(MainWindow window, const HandlerContext& context);

// The open as a handler runs it: inside the lifecycle gate, on the UI thread, on a live window. The
// navigation bars reach it through open_settings_requested, the tray and the hotkeys through the resident
// wiring, the palette through its page requests.
std::function<void(MainWindow&)> settings_page_opener(HandlerContext context);
void install_open_settings_handler(MainWindow& window, const HandlerContext& context);

}  // namespace rararodar
