#pragma once

// Opening the settings page, from either navigation bar, the palette or the tray: unsaved edits of the form
// give way to the saved values, the status line says the form is saved, and the page's approvals list and
// model catalogs are read again.

#include <functional>
#include <memory>
#include <thread>

#include "app/settings_form/settings_page_services.h"
#include "app/wiring/handler_context.h"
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

// What the open reads again, held apart from any window; a part the program runs without is empty.
struct SettingsPageRefresh {
  std::shared_ptr<MacroApprovalAdmin> approvals;
  std::function<void(MainWindow&)> model_catalogs;
};

SettingsPageRefresh settings_page_refresh(const HandlerContext& context);

// The page's open with the window's services and its sections' refresh.
void open_settings_page(MainWindow& window, const SettingsPageRefresh& refresh);

// The open as a handler runs it: inside the lifecycle gate, on the UI thread, on a live window. The
// navigation bars reach it through open_settings_requested, the tray and the hotkeys through the resident
// wiring, the palette through its page requests.
std::function<void(MainWindow&)> settings_page_opener(const HandlerContext& context);
void install_open_settings_handler(MainWindow& window, const HandlerContext& context);

}  // namespace rararodar
