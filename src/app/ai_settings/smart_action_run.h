#pragma once

// The smart-action recommendation of the running program: a new clipboard content starts one while Smart
// Actions are on and consented, its answer marks the suggested row of the home page's list, and the
// cancel button stops it. Only the newest request is ever applied.

#include <memory>
#include <thread>

#include "ai/smart_action_recommendation.h"
#include "app/ai_settings/ai_settings_context.h"
#include "clipboard/clipboard_data.h"
#include "common/named_mutex.h"
#include "runtime/lifecycle_gate.h"
#include "settings/settings_file.h"
#include "transform/transformation_registry.h"
#include "ui/main_window.h"

namespace rararodar {

// What a start reads; the AI settings context holds the service, the preferences and the cancellation slot.
struct SmartActionRunParts {
  std::shared_ptr<LifecycleGate> gate;
  std::thread::id ui_thread = std::this_thread::get_id();
  std::shared_ptr<AiSettingsContext> ai;
  std::shared_ptr<NamedMutex<SettingsStore>> settings;
  std::shared_ptr<const TransformationRegistry> registry;
};

// The worker's answer as it comes back to the UI thread.
struct RecommendationCompletion {
  uint64_t generation = 0;
  RecommendationOutcome outcome;
  std::shared_ptr<SmartActionState> slot;
  AiPreferenceFlags preferences;
};

// On the UI thread after the home page loaded `content`. Does nothing unless Smart Actions are switched on
// and the recorded consent still matches the service; otherwise replaces any running recommendation with a
// new one, or shows why none could start.
void start_smart_action_recommendation(MainWindow& window, const SmartActionRunParts& parts,
                                       const ClipboardData& content);

// Applies the answer when it is still the registered request and Smart Actions are still on.
void apply_recommendation_completion(MainWindow& window, RecommendationCompletion completion);

// Marks the recommended row of the current list (and only it) as suggested, with the reason as its text.
void show_smart_action_recommendation(MainWindow& window, const SmartActionRecommendation& recommendation);

}  // namespace rararodar
