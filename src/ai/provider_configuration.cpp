#include "ai/provider_configuration.h"

#include <algorithm>
#include <utility>

#include "ai/ai_error_kind.h"
#include "ai/model_id_rules.h"
#include "common/digest.h"
#include "common/try.h"

namespace rararodar {
namespace {

constexpr size_t kMaxApiKeyBytes = 65536;
constexpr uint64_t kMaxTimeoutSeconds = 120;
// Names this binding scheme; 14 bytes with its line feed, fixed once consents are stored.
constexpr std::string_view kBindingDomainLine = "rararodar-cb1\n";
static_assert(kBindingDomainLine.size() == 14);

bool is_lower_hex(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool is_purpose(std::string_view purpose) {
  return !purpose.empty() && purpose.size() <= 64 && std::ranges::all_of(purpose, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

std::string cloud_base_url(std::string_view host) { return "https://" + std::string(host); }

[[nodiscard]] std::expected<AiProviderConfiguration, NetworkErrorKind> assemble(AiProviderKind kind, std::string_view model_id,
                                                                  std::string_view base_url,
                                                                  std::string_view disclosure_identifier,
                                                                  uint64_t seconds, uint32_t nanoseconds) {
  auto endpoint = RARARODAR_TRY(parse_provider_base_url(kind, base_url));
  AiProviderConfiguration configuration{
      .model_id = std::string(model_id),
      .endpoint = std::move(endpoint),
      .consent_disclosure_identifier = std::string(disclosure_identifier),
      .timeout_seconds = seconds,
      .timeout_nanoseconds = nanoseconds,
      .provider_kind = kind,
      .api_key = std::nullopt,
  };
  RARARODAR_TRY(validate_ai_provider_configuration(configuration));
  return configuration;
}

[[nodiscard]] std::expected<SecretBuffer, NetworkErrorKind> required_key(const std::optional<SecretBuffer>& key) {
  if (!key) return std::unexpected(ai_error::kCredentialRefused);
  return validate_api_key(*key);
}

}  // namespace

std::expected<void, NetworkErrorKind> validate_ai_provider_configuration(const AiProviderConfiguration& configuration) {
  if (!is_configuration_model_id(configuration.model_id)) return std::unexpected(ai_error::kInvalidModelId);
  RARARODAR_TRY(validate_ai_endpoint(configuration.endpoint, configuration.provider_kind));
  const bool timeout_ok = configuration.timeout_seconds >= 1 &&
                          (configuration.timeout_seconds < kMaxTimeoutSeconds ||
                           (configuration.timeout_seconds == kMaxTimeoutSeconds &&
                            configuration.timeout_nanoseconds == 0)) &&
                          configuration.timeout_nanoseconds < 1'000'000'000;
  if (!timeout_ok) return std::unexpected(ai_error::kTimeoutOutOfRange);
  const std::string& identifier = configuration.consent_disclosure_identifier;
  if (identifier.size() != 32 || !is_lower_hex(identifier)) return std::unexpected(ai_error::kConsentStateUnusable);
  return {};
}

std::expected<SecretBuffer, NetworkErrorKind> validate_api_key(SecretBuffer key) {
  const std::string_view bytes = key.view();
  const bool ok = !bytes.empty() && bytes.size() <= kMaxApiKeyBytes && std::ranges::all_of(bytes, [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte >= 0x21 && byte <= 0x7E;
  });
  if (!ok) return std::unexpected(ai_error::kCredentialRefused);  // `key` is wiped on the way out
  return key;
}

std::expected<AiConfiguration, NetworkErrorKind> build_ai_provider_configuration(
    const AppSettings& settings, const AiApiKeys& keys, std::string_view disclosure_identifier,
    uint64_t timeout_seconds, uint32_t timeout_nanoseconds) {
  const AiProviderKind kind = settings.selected_ai_provider;
  std::string_view model_id;
  std::string base_url;
  const std::optional<SecretBuffer>* key = nullptr;
  switch (kind) {
    case AiProviderKind::Gemini:
      model_id = settings.gemini_model_id;
      base_url = cloud_base_url(settings.gemini_api_backend == GeminiApiBackend::VertexAi ? kVertexAiHost
                                                                                           : kGeminiDeveloperApiHost);
      key = &keys.gemini;
      break;
    case AiProviderKind::OpenAI:
      model_id = settings.open_ai_model_id;
      base_url = cloud_base_url(kOpenAiApiHost);
      key = &keys.openai;
      break;
    case AiProviderKind::Anthropic:
      model_id = settings.anthropic_model_id;
      base_url = cloud_base_url(kAnthropicApiHost);
      key = &keys.anthropic;
      break;
    case AiProviderKind::Ollama:
      model_id = settings.ollama_model_id;
      base_url = settings.ollama_base_url;
      break;
  }

  auto text =
      RARARODAR_TRY(assemble(kind, model_id, base_url, disclosure_identifier, timeout_seconds, timeout_nanoseconds));
  if (key) {
    auto checked = RARARODAR_TRY(required_key(*key));
    text.api_key = std::move(checked);
  }
  AiConfiguration configuration{.text = std::move(text), .image = std::nullopt};

  const AiProviderKind image_provider = settings.image_generation_provider.value_or(kind);
  if (image_provider != AiProviderKind::OpenAI) return configuration;
  const std::optional<SecretBuffer>& image_key = keys.openai ? keys.openai : keys.openai_image;
  if (!image_key) return configuration;
  auto image = RARARODAR_TRY(assemble(AiProviderKind::OpenAI, kOpenAiImageModelId, cloud_base_url(kOpenAiApiHost),
                                      disclosure_identifier, timeout_seconds, timeout_nanoseconds));
  auto checked = RARARODAR_TRY(validate_api_key(*image_key));
  image.api_key = std::move(checked);
  configuration.image = std::move(image);
  return configuration;
}

std::expected<AiEndpoint, NetworkErrorKind> text_endpoint(const AiProviderConfiguration& configuration) {
  const AiEndpoint& base = configuration.endpoint;
  const AiProviderKind kind = configuration.provider_kind;
  switch (kind) {
    case AiProviderKind::OpenAI: return join_endpoint_path(base, kind, "/v1/chat/completions");
    case AiProviderKind::Anthropic: return join_endpoint_path(base, kind, "/v1/messages");
    case AiProviderKind::Ollama: return join_endpoint_path(base, kind, "/api/generate");
    case AiProviderKind::Gemini:
      if (base.host == kVertexAiHost) {
        return join_endpoint_path(base, kind,
                                  "/v1/publishers/google/models/" + configuration.model_id + ":generateContent");
      }
      if (base.host == kGeminiDeveloperApiHost) {
        return join_endpoint_path(base, kind, "/v1beta/models/" + configuration.model_id + ":generateContent");
      }
      break;
  }
  return std::unexpected(ai_error::kMalformedEndpoint);
}

std::expected<AiEndpoint, NetworkErrorKind> image_endpoint(const AiProviderConfiguration& configuration) {
  if (configuration.provider_kind != AiProviderKind::OpenAI) return std::unexpected(ai_error::kNoImageEndpoint);
  return join_endpoint_path(configuration.endpoint, configuration.provider_kind, "/v1/images/generations");
}

std::string_view gemini_backend_name(const AiProviderConfiguration& configuration) {
  if (configuration.provider_kind != AiProviderKind::Gemini) return "not-applicable";
  return configuration.endpoint.host == kVertexAiHost ? "VertexAi" : "DeveloperApi";
}

std::expected<std::string, NetworkErrorKind> consent_binding(const AiProviderConfiguration& configuration,
                                                             std::string_view purpose) {
  RARARODAR_TRY(validate_ai_provider_configuration(configuration));
  if (!is_purpose(purpose)) return std::unexpected(ai_error::kConsentStateUnusable);
  std::string text(kBindingDomainLine);
  text += provider_id(configuration.provider_kind);
  text += '\n';
  text += configuration.model_id;
  text += '\n';
  text += endpoint_text(configuration.endpoint);
  text += '\n';
  text += purpose;
  text += '\n';
  text += configuration.consent_disclosure_identifier;
  return sha256_hex(text);
}

}  // namespace rararodar
