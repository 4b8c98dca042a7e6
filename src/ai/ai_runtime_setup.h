#pragma once

#include <filesystem>
#include <memory>

#include "ai/ai_runtime.h"
#include "ai/provider_ai_service.h"

namespace rararodar {

// The concrete service for a set of settings and opened keys, with consent kept beside the settings file;
// nothing when the settings cannot make a usable connection (for example a cloud provider without a key).
std::shared_ptr<AiService> build_ai_service_for_settings(const AppSettings& settings, const AiApiKeys& keys,
                                                         const std::filesystem::path& settings_path,
                                                         AiNetworkAccess network = {});

// What start-up hands to the program: the one reloadable service every AI user holds, and the slot that a
// settings save swaps services in.
struct AiRuntimeHandles {
  std::shared_ptr<AiRuntimeSlot> slot;
  std::shared_ptr<ReloadableAiService> service;
};
AiRuntimeHandles start_ai_runtime(const SettingsDocument& document, const AppSettings& settings,
                                  const SecretProtector& sealer, const std::filesystem::path& settings_path,
                                  AiNetworkAccess network = {});

// The component an AI settings save runs in its transaction: the service for the saved settings and keys
// replaces the current one once the file is written, and the previous one comes back if the save fails.
std::shared_ptr<RuntimeComponent> ai_runtime_component_for_save(const std::shared_ptr<AiRuntimeSlot>& slot,
                                                                const AppSettings& saved, const AiApiKeys& keys,
                                                                const std::filesystem::path& settings_path,
                                                                AiNetworkAccess network = {});

}  // namespace rararodar
