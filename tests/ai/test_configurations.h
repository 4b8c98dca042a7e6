#pragma once

#include <optional>
#include <string>

#include "ai/provider_configuration.h"

namespace rararodar::test {

// A provider connection as the settings would give it, for tests that choose the base URL themselves.
inline AiProviderConfiguration provider_configuration(AiProviderKind kind, const std::string& base_url,
                                                      std::string model, std::optional<std::string> key = {}) {
  AiProviderConfiguration configuration;
  configuration.model_id = std::move(model);
  configuration.endpoint = *parse_provider_base_url(kind, base_url);
  configuration.consent_disclosure_identifier = std::string(kConsentDisclosureIdentifier);
  configuration.timeout_seconds = 10;
  configuration.provider_kind = kind;
  if (key) configuration.api_key = SecretBuffer(*key);
  return configuration;
}

}  // namespace rararodar::test
