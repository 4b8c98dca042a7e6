#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "settings/settings_value_text.h"
#include "transform/ai_service.h"

namespace rararodar {

// The provider hosts. The endpoint check compares hosts by exact text, so these are the only spellings.
inline constexpr std::string_view kGeminiDeveloperApiHost = "generativelanguage.googleapis.com";
inline constexpr std::string_view kVertexAiHost = "aiplatform.googleapis.com";
inline constexpr std::string_view kOpenAiApiHost = "api.openai.com";
inline constexpr std::string_view kAnthropicApiHost = "api.anthropic.com";

// One parsed URL: lower-case host (an IPv6 literal without brackets), a path that is empty or starts with
// "/" and may carry a query, and a port that is never 0.
struct AiEndpoint {
  std::string scheme;
  std::string host;
  std::string path;
  uint16_t port = 0;

  friend bool operator==(const AiEndpoint&, const AiEndpoint&) = default;
};

// "provider id" of identities and consent bindings: "gemini", "openai", "anthropic", "ollama".
std::string_view provider_id(AiProviderKind kind);

// The base URL of a provider; kind 2 when malformed, 3 when the provider may not use it.
[[nodiscard]] std::expected<AiEndpoint, NetworkErrorKind> parse_provider_base_url(AiProviderKind kind, std::string_view text);
[[nodiscard]] std::expected<void, NetworkErrorKind> validate_ai_endpoint(const AiEndpoint& endpoint, AiProviderKind kind);

// The base path followed by the request path, one "/" between them.
[[nodiscard]] std::expected<AiEndpoint, NetworkErrorKind> join_endpoint_path(const AiEndpoint& base, AiProviderKind kind,
                                                               std::string_view request_path);
[[nodiscard]] std::expected<AiEndpoint, NetworkErrorKind> join_endpoint_path_with_query(const AiEndpoint& base,
                                                                          AiProviderKind kind,
                                                                          std::string_view request_path,
                                                                          std::string_view query);

// Canonical URL text: the default port is left out, an IPv6 host is bracketed.
std::string endpoint_text(const AiEndpoint& endpoint);

// A path without its leading "/": no "//", no "." or ".." segment, only letters, digits and "-./:_~".
bool follows_path_rule(std::string_view path);
// 1 to 1024 bytes of letters, digits and "%&-.=_~", without "..".
bool follows_query_rule(std::string_view query);

}  // namespace rararodar
