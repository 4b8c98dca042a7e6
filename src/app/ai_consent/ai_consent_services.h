#pragma once

#include <functional>
#include <string_view>

#include "ui/main_window.h"

namespace rararodar {

// What the consent handlers use of the window besides their dialog: the AI and settings status lines,
// the home page's smart-actions state and the Smart Actions switches of the AI settings.
struct AiConsentServices {
  std::function<void(std::string_view)> show_ai_status;
  std::function<void(std::string_view)> show_settings_status;
  std::function<void()> end_smart_actions_run;
  // The Smart Actions switches show the answered consent: checked when `saved`, the switch itself off.
  std::function<void(bool saved)> show_smart_actions_consent;
};

// The services on one window.
AiConsentServices ai_consent_services(MainWindow window);

}  // namespace rararodar
