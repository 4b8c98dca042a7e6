/*
 * Wraps the window's setters in functions, so the handlers can report status and ask for consent
 * without holding the window themselves. Each function keeps its own captured copy of the window
 * or of its consent dialog.
 */
#include "app/ai_settings/ai_settings_services.h"

namespace rararodar {

AiSettingsWindowServices ai_settings_window_services(MainWindow window) {
  AiSettingsWindowServices services;
  services.show_settings_status = [window](std::string_view text) mutable {
    window.set_settings_status_text(std::string(text));
  };
  services.show_status = [window](std::string_view text) mutable { window.set_status_text(std::string(text)); };
  services.show_ai_status = [window](std::string_view text) mutable { window.set_ai_status_text(std::string(text)); };
  services.show_runtime_availability = [window](std::string_view text) mutable {
    window.set_runtime_availability_text(std::string(text));
  };
  services.end_smart_actions_run = [window](std::string_view status) mutable {
    window.set_smart_actions_running(false);
    // An empty status keeps the line's present text; stop_smart_actions relies on this.
    if (!status.empty()) window.set_smart_actions_status_text(std::string(status));
  };
  services.forget_pending_consent_run = [dialog = window.ai_consent_dialog()]() mutable {
    dialog.set_ai_consent_pending_transformation_id("");
    dialog.set_ai_consent_pending_argument("");
  };
  services.ask_smart_actions_consent =
      [dialog = window.ai_consent_dialog()](const SmartActionsConsentQuestion& question) mutable {
        dialog.set_ai_consent_purpose(question.purpose);
        // The pending run is emptied because this question is about the switch and must not carry
        // over a transformation from an earlier one.
        dialog.set_ai_consent_pending_transformation_id("");
        dialog.set_ai_consent_pending_argument("");
        dialog.set_ai_consent_granted(false);
        dialog.set_ai_consent_binding_summary(question.binding_summary);
        dialog.set_ai_consent_payload_text(question.payload_text);
        // Shown last, so the dialog opens with its texts filled and the earlier grant cleared.
        dialog.set_ai_consent_dialog_visible(true);
      };
  services.content_font_family = [window] { return window.get_content_font_family(); };
  return services;
}

}  // namespace rararodar
