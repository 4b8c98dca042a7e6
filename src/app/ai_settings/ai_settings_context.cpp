#include "app/ai_settings/ai_settings_context.h"

#include "ai/ai_runtime_setup.h"

namespace rararodar {

AiServiceBuilder real_ai_service_builder(std::filesystem::path settings_path, AiNetworkAccess network) {
  return [path = std::move(settings_path), network = std::move(network)](const AppSettings& settings,
                                                                         const AiApiKeys& keys) {
    return build_ai_service_for_settings(settings, keys, path, network);
  };
}

}  // namespace rararodar
