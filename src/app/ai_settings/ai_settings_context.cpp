/*
 * Makes the function that builds an AI service from settings and keys, and lists which of the
 * context's slots are filled.
 */
#include "app/ai_settings/ai_settings_context.h"

#include "ai/ai_runtime_setup.h"
#include "app/ai_settings/ai_setup_wizard_handlers.h"

namespace rararodar {

AiServiceBuilder real_ai_service_builder(std::filesystem::path settings_path, AiNetworkAccess network) {
  // The path and network access move into the closure, so the builder can be called long after
  // this function returns.
  return [path = std::move(settings_path), network = std::move(network)](const AppSettings& settings,
                                                                         const AiApiKeys& keys) {
    return build_ai_service_for_settings(settings, keys, path, network);
  };
}

LateSlots late_slots(const AiSettingsContext& ai_settings) {
  LateSlots late{{"ai_settings.on_transport_changed", bool(ai_settings.on_transport_changed)},
                  {"ai_settings.build_service", bool(ai_settings.build_service)},
                  {"ai_settings.wizard", ai_settings.wizard != nullptr}};
  // Listed only when a wizard exists: three entries without one, four with it.
  if (ai_settings.wizard) late.push_back({"ai_settings.wizard.new_wizard", bool(ai_settings.wizard->new_wizard)});
  return late;
}

}  // namespace rararodar
