#pragma once

// What the AI settings handlers use of the window besides their page: the settings page's status line, the
// global and AI status lines, the home page's capability line and smart-actions state, the consent question
// and the content font.

#include <functional>
#include <string>
#include <string_view>

#include "ui/main_window.h"

namespace rararodar {

// The consent question the Smart Actions switch asks before it turns on.
struct SmartActionsConsentQuestion {
  std::string purpose;
  std::string binding_summary;
  std::string payload_text;
};

struct AiSettingsWindowServices {
  std::function<void(std::string_view)> show_settings_status;
  std::function<void(std::string_view)> show_status;
  std::function<void(std::string_view)> show_ai_status;
  std::function<void(std::string_view)> show_runtime_availability;
  // A running recommendation is over: the cancel button goes, and the state line reads `status` unless empty.
  std::function<void(std::string_view status)> end_smart_actions_run;
  // The consent question forgets the transformation run it was to start.
  std::function<void()> forget_pending_consent_run;
  std::function<void(const SmartActionsConsentQuestion&)> ask_smart_actions_consent;
  std::function<std::string()> content_font_family;
};

// The services on one window.
AiSettingsWindowServices ai_settings_window_services(MainWindow window);

}  // namespace rararodar
