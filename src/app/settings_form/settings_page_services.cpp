#include "app/settings_form/settings_page_services.h"

#include "ui/saved_theme.h"

namespace rararodar {

SettingsPageServices settings_page_services(MainWindow window) {
  return {.show_status = [window](std::string_view text) mutable { window.set_settings_status_text(text); },
          .show_summary = [window](std::string_view text) mutable { window.set_settings_summary_text(text); },
          .apply_look =
              [window](std::string_view theme, std::string_view font_family) mutable {
                apply_saved_theme(window, theme, font_family);
              },
          .discard_ai_switches =
              [ai = window.ai_settings_page()]() mutable {
                ai.set_smart_actions_enabled(ai.get_saved_smart_actions_enabled());
                ai.set_auto_select_top_recommendation(ai.get_saved_auto_select_top_recommendation());
              }};
}

}  // namespace rararodar
