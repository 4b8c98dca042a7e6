#include "app/wiring/settings_page_open.h"

#include "app/ai_settings/model_catalog_refresh.h"
#include "app/macro_settings/approval_handlers.h"
#include "app/settings_form/general_settings_form.h"

namespace rararodar {

void open_settings_page(MainWindow& window, const HandlerContext& context) {
  reset_settings_form_to_saved(window);
  window.set_hotkey_capture_field("theme");
  window.set_settings_edit_value(window.get_saved_theme_name());
  window.set_settings_status_text("保存済み");
  if (context.macro_approvals) {
    MacroPage macro_page = window.macro_page();
    refresh_approvals_handler(macro_page, *context.macro_approvals);
  }
  if (context.ai_settings) refresh_model_catalogs(window.ai_settings_page(), context);
}

std::function<void(MainWindow&)> settings_page_opener(HandlerContext context) {
  return [context = std::move(context)](MainWindow& window) {
    auto token = lifecycle_gate_enter(context.gate);
    if (!token || std::this_thread::get_id() != context.ui_thread || !window.alive()) return;
    open_settings_page(window, context);
  };
}

void install_open_settings_handler(MainWindow& window, const HandlerContext& context) {
  window.on_open_settings_requested([window, open = settings_page_opener(context)]() mutable { open(window); });
}

}  // namespace rararodar
