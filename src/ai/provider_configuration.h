#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "ai/provider_endpoint.h"
#include "common/secret_buffer.h"
#include "settings/app_settings.h"

namespace rararodar {

// Mixed into every consent binding; changing it makes every stored consent stale.
inline constexpr std::string_view kConsentDisclosureIdentifier = "7c1e94b2d05a4f38a6e2b9d17f4c0e85";

inline constexpr uint64_t kAiRequestTimeoutSeconds = 30;
inline constexpr uint64_t kAiCatalogTimeoutSeconds = 10;

// The model id of every OpenAI image generation request.
inline constexpr std::string_view kOpenAiImageModelId = "gpt-image-2.5-flare";

// One provider connection. The key (absent for Ollama) is wiped when released.
struct AiProviderConfiguration {
  std::string model_id;
  AiEndpoint endpoint;
  std::string consent_disclosure_identifier;
  uint64_t timeout_seconds = 0;
  uint32_t timeout_nanoseconds = 0;
  AiProviderKind provider_kind = AiProviderKind::Gemini;
  std::optional<SecretBuffer> api_key;
};

// What the AI service runs on: the text connection and, when images are generated through OpenAI and a
// key for it exists, the image connection.
struct AiConfiguration {
  AiProviderConfiguration text;
  std::optional<AiProviderConfiguration> image;
};

// The opened API keys of the settings.
struct AiApiKeys {
  std::optional<SecretBuffer> gemini;
  std::optional<SecretBuffer> openai;
  std::optional<SecretBuffer> openai_image;
  std::optional<SecretBuffer> anthropic;
};

[[nodiscard]] std::expected<AiConfiguration, NetworkErrorKind> build_ai_provider_configuration(
    const AppSettings& settings, const AiApiKeys& keys, std::string_view disclosure_identifier,
    uint64_t timeout_seconds, uint32_t timeout_nanoseconds);

// Model id (1), endpoint (2, 3), time-out (10), disclosure identifier (4), in that order.
[[nodiscard]] std::expected<void, NetworkErrorKind> validate_ai_provider_configuration(const AiProviderConfiguration& configuration);

// 1 to 65536 bytes from 0x21 to 0x7E; a refused key is wiped as it is dropped (kind 6).
[[nodiscard]] std::expected<SecretBuffer, NetworkErrorKind> validate_api_key(SecretBuffer key);

[[nodiscard]] std::expected<AiEndpoint, NetworkErrorKind> text_endpoint(const AiProviderConfiguration& configuration);
// Kind 0 for a provider that generates no images.
[[nodiscard]] std::expected<AiEndpoint, NetworkErrorKind> image_endpoint(const AiProviderConfiguration& configuration);

// "DeveloperApi" or "VertexAi" (by the endpoint host) for Gemini, "not-applicable" for the others.
std::string_view gemini_backend_name(const AiProviderConfiguration& configuration);

// 64 lower-case hex digits that tie a consent to provider, model, endpoint, purpose and disclosure; the key
// is not part of it.
[[nodiscard]] std::expected<std::string, NetworkErrorKind> consent_binding(const AiProviderConfiguration& configuration,
                                                             std::string_view purpose);

}  // namespace rararodar
