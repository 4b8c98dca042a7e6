#include "app/window/window_handlers.h"

#include <QGuiApplication>

#include "app/window/license_notices.h"
#include "runtime/ui_thread_dispatch.h"
#include "transform/status_text_localization.h"
#include "ui/main_window.h"

namespace rararodar {

namespace {

bool on_ui_thread(const HandlerContext& context) { return std::this_thread::get_id() == context.ui_thread; }

}  // namespace

void install_hide_window_handler(MainWindow& window, const HandlerContext& context) {
  window.on_hide_window_requested([main_window = context.main_window, context] {
    if (on_ui_thread(context) && main_window) main_window->hide();
  });
}

// The move starts on a later pass of the loop, and only while the left button is still down and no
// overlay holds the window: a press that already ended moves nothing.
void install_window_drag_handler(MainWindow& window, const HandlerContext& context) {
  window.on_window_drag_started([window, context]() mutable {
    if (!on_ui_thread(context) || !context.main_window || window.get_modal_overlay_open()) return;
    (void)post_to_ui_thread([window, main_window = context.main_window]() mutable {
      if (!main_window || window.get_modal_overlay_open()) return;
      if ((QGuiApplication::mouseButtons() & Qt::LeftButton) == 0) return;
      main_window->startSystemMove();
    });
  });
}

void discard_settings_changes(MainWindow& w) {
  w.set_theme_name(w.get_saved_theme_name());
  w.set_max_history_text(w.get_saved_max_history_text());
  w.set_auto_paste_mode(w.get_saved_auto_paste_mode());
  w.set_hotkey_main_text(w.get_saved_hotkey_main_text());
  w.set_hotkey_history_text(w.get_saved_hotkey_history_text());
  w.set_hotkey_snippets_text(w.get_saved_hotkey_snippets_text());
  w.set_hotkey_command_palette_text(w.get_saved_hotkey_command_palette_text());
  w.set_hotkey_main_error("");
  w.set_hotkey_history_error("");
  w.set_hotkey_snippets_error("");
  w.set_hotkey_command_palette_error("");
  w.set_advanced_mode_enabled(w.get_saved_advanced_mode_enabled());
  w.set_compact_mode(w.get_saved_compact_mode());
  w.set_auto_start_enabled(w.get_saved_auto_start_enabled());
  w.set_widget_enabled(w.get_saved_widget_enabled());
  w.set_widget_for_text(w.get_saved_widget_for_text());
  w.set_widget_for_image(w.get_saved_widget_for_image());
  w.set_widget_for_files(w.get_saved_widget_for_files());
  w.set_widget_width_text(w.get_saved_widget_width_text());
  w.set_widget_height_text(w.get_saved_widget_height_text());
  w.set_widget_duration_text(w.get_saved_widget_duration_text());
  w.set_window_width_text(w.get_saved_window_width_text());
  w.set_window_height_text(w.get_saved_window_height_text());
  w.set_smart_actions_enabled(w.get_saved_smart_actions_enabled());
  w.set_auto_select_top_recommendation(w.get_saved_auto_select_top_recommendation());
  w.set_hotkey_capture_field("theme");
  w.set_settings_status_text("Unsaved settings discarded.");
}

void install_discard_settings_handler(MainWindow& window, const HandlerContext& context) {
  window.on_discard_settings_changes_requested([window, context]() mutable {
    auto token = lifecycle_gate_enter(context.gate);
    if (!token || !on_ui_thread(context) || !window.alive()) return;
    discard_settings_changes(window);
  });
}

void install_show_license_handler(MainWindow& window, const HandlerContext& context) {
  window.on_show_license_requested([window, context]() mutable {
    if (!on_ui_thread(context) || !window.alive()) return;
    window.set_license_text(std::string(license_notices_text()));
    window.set_license_dialog_visible(true);
  });
}

void install_localize_text_handler(MainWindow& window, const HandlerContext&) {
  window.on_localize_text([](const std::string& text) { return localize_status_text(text); });
}

}  // namespace rararodar
