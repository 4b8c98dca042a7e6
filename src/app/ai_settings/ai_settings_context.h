#pragma once

// What the AI settings handlers share: the running AI service and its slot, how a new service is made for
// saved settings, the catalog refresh counter and the desktop opener for the providers' help pages.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "ai/ai_runtime.h"
#include "ai/consent_target_slot.h"
#include "ai/provider_ai_service.h"
#include "ai/smart_action_state.h"
#include "app/window/late_slots.h"
#include "platform/desktop_opener.h"

namespace rararodar {

class NameResolver;
struct AiSetupWizardState;

// The service for a settings record and its opened keys; none when it cannot be made.
using AiServiceBuilder = std::function<std::shared_ptr<AiService>(const AppSettings&, const AiApiKeys&)>;

// The two Smart Actions preferences as the recommendation reads them; "ai-preference-runtime" moves them
// with the settings file.
struct AiPreferenceFlags {
  std::shared_ptr<std::atomic<bool>> smart_actions_enabled = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> auto_select_top = std::make_shared<std::atomic<bool>>(false);
};

struct AiSettingsContext {
  std::shared_ptr<AiRuntimeSlot> slot;
  std::shared_ptr<AiService> service;  // the reloadable service every AI user holds; none without a slot
  AiServiceBuilder build_service;      // empty: a save cannot make a service and fails
  NameResolver* resolver = nullptr;    // catalogs and the Ollama check; nothing: the process's resolver
  std::shared_ptr<DesktopOpener> opener;
  std::shared_ptr<std::atomic<uint64_t>> catalog_generation = std::make_shared<std::atomic<uint64_t>>(0);
  std::shared_ptr<std::atomic<bool>> transport_available = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<ConsentTargetSlot> consent_slot;  // the consent question waiting for an answer, if any
  bool auto_paste_available = true;                 // the desktop lets the program paste into other windows
  std::shared_ptr<AiSetupWizardState> wizard;       // none: the wizard does not open
  AiPreferenceFlags preferences;
  // The running smart-action recommendation, if any, and whether it was cancelled since the last consent.
  std::shared_ptr<SmartActionState> recommendation = std::make_shared<SmartActionState>();
  // Told after each AI save whether a service now runs (the transformation list offers AI by it).
  std::function<void(bool available)> on_transport_changed;
};

// With the wizard's own (app/ai_settings/ai_setup_wizard_handlers.h) when there is one.
LateSlots late_slots(const AiSettingsContext& ai_settings);

// The real builder: services keep their consent beside the settings file.
AiServiceBuilder real_ai_service_builder(std::filesystem::path settings_path, AiNetworkAccess network = {});

}  // namespace rararodar
