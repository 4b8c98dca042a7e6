/*
 * Binds the consent handlers' callbacks to one window. Each closure holds its own copy of the
 * window handle, so the returned services do not depend on the argument, and `mutable` lets the
 * setters be called on that copy.
 */
#include "app/ai_consent/ai_consent_services.h"

namespace rararodar {

AiConsentServices ai_consent_services(MainWindow window) {
  AiConsentServices services;
  services.show_ai_status = [window](std::string_view text) mutable { window.set_ai_status_text(text); };
  services.show_settings_status = [window](std::string_view text) mutable { window.set_settings_status_text(text); };
  services.end_smart_actions_run = [window]() mutable { window.set_smart_actions_running(false); };
  services.show_smart_actions_consent = [window](bool saved) mutable {
    AiSettingsPage ai_settings = window.ai_settings_page();
    // Saved and shown values are set in equal pairs, so neither switch differs from its saved
    // state after an answer.
    ai_settings.set_saved_smart_actions_consent(saved);
    ai_settings.set_smart_actions_consent_checked(saved);
    ai_settings.set_saved_smart_actions_enabled(false);
    ai_settings.set_smart_actions_enabled(false);
  };
  return services;
}

}  // namespace rararodar
