/*
 * Builds the AI service from settings and opened API keys, once at start-up and again for a
 * settings save. Both paths use the same builder, so a saved change gives the service that a
 * restart with those settings and keys would give. A builder result of null is passed on rather
 * than reported: the slot or the save component then simply holds no service.
 */
#include "ai/ai_runtime_setup.h"

namespace rararodar {

std::shared_ptr<AiService> build_ai_service_for_settings(const AppSettings& settings, const AiApiKeys& keys,
                                                         const std::filesystem::path& settings_path,
                                                         AiNetworkAccess network) {
  auto configuration =
      build_ai_provider_configuration(settings, keys, kConsentDisclosureIdentifier, kAiRequestTimeoutSeconds, 0);
  if (!configuration) return nullptr;
  // The consent file sits in the directory of the settings file, so a different settings path also
  // means different stored consent.
  return build_ai_service(std::move(*configuration), settings_path.parent_path() / kGeneralConsentFileName,
                          std::move(network));
}

AiRuntimeHandles start_ai_runtime(const SettingsDocument& document, const AppSettings& settings,
                                  const SecretProtector& sealer, const std::filesystem::path& settings_path,
                                  AiNetworkAccess network) {
  const AiApiKeys keys = reload_ai_secret_fields(document, sealer, settings.selected_ai_provider,
                                                 settings.image_generation_provider);
  auto slot = std::make_shared<AiRuntimeSlot>(
      build_ai_service_for_settings(settings, keys, settings_path, std::move(network)), kAiDrainTimeoutMs);
  // The wrapper shares the returned slot, so a later swap in that slot reaches every holder of the
  // wrapper.
  return {slot, std::make_shared<ReloadableAiService>(slot)};
}

std::shared_ptr<RuntimeComponent> ai_runtime_component_for_save(const std::shared_ptr<AiRuntimeSlot>& slot,
                                                                const AppSettings& saved, const AiApiKeys& keys,
                                                                const std::filesystem::path& settings_path,
                                                                AiNetworkAccess network) {
  // The new service is built here, before the transaction runs, which leaves the commit with only
  // the swap to do.
  return std::make_shared<ReloadableAiRuntime>(
      slot, build_ai_service_for_settings(saved, keys, settings_path, std::move(network)));
}

}  // namespace rararodar
