#include "app/wiring/settings_page_open.h"

#include "app/ai_settings/model_catalog_refresh.h"
#include "app/wiring/handler_table.h"
#include "app/macro_settings/approval_handlers.h"
#include "app/settings_form/general_settings_form.h"

namespace rararodar {

void open_settings_page(SettingsPage& page, const SettingsPageServices& services,
                        const SettingsSectionsRefresh& sections) {
  reset_settings_form_to_saved(page);
  page.set_hotkey_capture_field("theme");
  page.set_settings_edit_value(page.get_saved_theme_name());
  if (services.show_status) services.show_status("保存済み");
  if (sections.approvals) sections.approvals();
  if (sections.model_catalogs) sections.model_catalogs();
}

SettingsPageRefresh settings_page_refresh(const HandlerContext& context) {
  SettingsPageRefresh refresh{.approvals = context.macro_approvals};
  // The catalog refresh reads the AI settings parts, not the whole context.
  if (context.ai_settings) {
    refresh.model_catalogs = [parts = ai_settings_parts(context)](MainWindow& window) {
      refresh_model_catalogs(window.ai_settings_page(), parts);
    };
  }
  return refresh;
}

void open_settings_page(MainWindow& window, const SettingsPageRefresh& refresh) {
  SettingsSectionsRefresh sections;
  if (refresh.approvals) {
    sections.approvals = [macro_page = window.macro_page(), approvals = refresh.approvals]() mutable {
      refresh_approvals_handler(macro_page, *approvals);
    };
  }
  if (refresh.model_catalogs) sections.model_catalogs = [&window, &refresh] { refresh.model_catalogs(window); };
  SettingsPage page = window.settings_page();
  open_settings_page(page, settings_page_services(window), sections);
}

std::function<void(MainWindow&)> settings_page_opener(const HandlerContext& context) {
  return [gate = context.gate, ui_thread = context.ui_thread, refresh = settings_page_refresh(context)](MainWindow& window) {
    auto token = lifecycle_gate_enter(gate);
    if (!token || std::this_thread::get_id() != ui_thread || !window.alive()) return;
    open_settings_page(window, refresh);
  };
}

void install_open_settings_handler(MainWindow& window, const HandlerContext& context) {
  window.on_open_settings_requested([window, open = settings_page_opener(context)]() mutable { open(window); });
}

}  // namespace rararodar
