/*
 * Connects window-level requests to their actions. Each install function registers a closure that
 * keeps copies of what it needs from the frame, and the closures that touch the window or the
 * settings page first check that they run on the UI thread and that their target still exists.
 * Discarding settings also has to pass the lifecycle gate.
 */
#include "app/window/window_handlers.h"

#include <QGuiApplication>

#include "app/settings_form/general_settings_form.h"
#include "app/window/license_notices.h"
#include "runtime/ui_thread_dispatch.h"
#include "transform/status_text_localization.h"
#include "ui/main_window.h"

namespace rararodar {

namespace {

bool on_ui_thread(std::thread::id ui_thread) { return std::this_thread::get_id() == ui_thread; }

}  // namespace

void install_hide_window_handler(MainWindow& window, const WindowHandlerFrame& frame) {
  // The QPointer turns null when the window is destroyed, so a late request finds nothing to hide.
  window.on_hide_window_requested([main_window = frame.main_window, ui_thread = frame.ui_thread] {
    if (on_ui_thread(ui_thread) && main_window) main_window->hide();
  });
}

// The move starts on a later pass of the loop, and only while the left button is still down and no
// overlay holds the window: a press that already ended moves nothing.
void install_window_drag_handler(MainWindow& window, const WindowHandlerFrame& frame) {
  window.on_window_drag_started([window, main_window = frame.main_window, ui_thread = frame.ui_thread]() mutable {
    if (!on_ui_thread(ui_thread) || !main_window || window.get_modal_overlay_open()) return;
    (void)post_to_ui_thread([window, main_window]() mutable {
      // Checked again because the window may have gone, or an overlay opened, between posting and
      // this pass.
      if (!main_window || window.get_modal_overlay_open()) return;
      if ((QGuiApplication::mouseButtons() & Qt::LeftButton) == 0) return;
      main_window->startSystemMove();
    });
  });
}

void discard_settings_changes(SettingsPage& page, const SettingsPageServices& services) {
  reset_settings_form_to_saved(page);
  // Resetting the fields leaves the error texts to be cleared one by one; a message about a
  // discarded hotkey would otherwise stay beside the saved one.
  page.set_hotkey_main_error("");
  page.set_hotkey_history_error("");
  page.set_hotkey_snippets_error("");
  page.set_hotkey_command_palette_error("");
  if (services.discard_ai_switches) services.discard_ai_switches();
  page.set_hotkey_capture_field("theme");
  if (services.show_status) services.show_status("Unsaved settings discarded.");
}

void install_discard_settings_handler(MainWindow& window, const WindowHandlerFrame& frame) {
  window.settings_page().on_discard_settings_changes_requested(
      [page = window.settings_page(), services = settings_page_services(window), gate = frame.gate,
       ui_thread = frame.ui_thread]() mutable {
        // The token is a local held until the closure returns, so the whole discard runs inside
        // the gate. If the gate gives no token, the form stays as it is.
        auto token = lifecycle_gate_enter(gate);
        if (!token || !on_ui_thread(ui_thread) || !page.alive()) return;
        discard_settings_changes(page, services);
      });
}

void install_show_license_handler(MainWindow& window, const WindowHandlerFrame& frame) {
  window.on_show_license_requested([window, ui_thread = frame.ui_thread]() mutable {
    if (!on_ui_thread(ui_thread) || !window.alive()) return;
    // The text is set before the dialog is shown, so it never appears empty or with older text.
    window.set_license_text(std::string(license_notices_text()));
    window.set_license_dialog_visible(true);
  });
}

void install_localize_text_handler(MainWindow& window, const WindowHandlerFrame&) {
  // A pure text mapping: it touches no window state, and so needs neither the frame nor a thread
  // check.
  window.on_localize_text([](const std::string& text) { return localize_status_text(text); });
}

}  // namespace rararodar
