#pragma once

// Window-level handlers of the main window: hide, drag, the settings page's discard, the licence notices,
// and the status text translation. The settings page's open is app/wiring/settings_page_open.h.

#include <QPointer>
#include <QQuickWindow>

#include <memory>
#include <thread>

#include "app/settings_form/settings_page_services.h"
#include "runtime/lifecycle_gate.h"
#include "ui/settings_page.h"

namespace rararodar {

class MainWindow;

// What the window-level handlers check before they act: the window (weakly), the UI thread and the gate.
struct WindowHandlerFrame {
  QPointer<QQuickWindow> main_window;
  std::thread::id ui_thread;
  std::shared_ptr<LifecycleGate> gate;
};

void install_hide_window_handler(MainWindow& window, const WindowHandlerFrame& frame);
void install_window_drag_handler(MainWindow& window, const WindowHandlerFrame& frame);
void install_discard_settings_handler(MainWindow& window, const WindowHandlerFrame& frame);
void install_show_license_handler(MainWindow& window, const WindowHandlerFrame& frame);
void install_localize_text_handler(MainWindow& window, const WindowHandlerFrame& frame);

// The discard itself: every settings field back to its saved copy, and the AI section's switches too.
void discard_settings_changes(SettingsPage& page, const SettingsPageServices& services);

}  // namespace rararodar
