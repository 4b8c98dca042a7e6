#pragma once

// A content the user puts on the transform page from a list (a history item, a snippet) makes the running
// smart-action recommendation moot: it is cancelled, so its late answer is dropped, and the line goes idle.

#include <memory>
#include <string>
#include <string_view>

#include "ai/smart_action_state.h"
#include "ui/main_window.h"

namespace rararodar {

inline constexpr std::string_view kSmartActionsIdle = "AI Smart Actions are idle.";

inline void stop_recommendation_for_loaded_content(const std::shared_ptr<SmartActionState>& recommendation,
                                                   MainWindow& window) {
  if (recommendation) recommendation->cancel_current_recommendation();
  window.set_smart_actions_running(false);
  window.set_smart_actions_status_text(std::string(kSmartActionsIdle));
}

}  // namespace rararodar
