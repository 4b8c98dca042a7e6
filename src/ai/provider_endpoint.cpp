#include "ai/provider_endpoint.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstddef>

#include "ai/ai_error_kind.h"
#include "common/ascii.h"
#include "common/try.h"

namespace rararodar {
namespace {

constexpr size_t kMaxBaseUrlBytes = 2048;
constexpr size_t kMaxHostBytes = 253;
constexpr size_t kMaxPathBytes = 2048;
constexpr size_t kMaxQueryBytes = 1024;

bool is_host_name(std::string_view host) {
  if (host.empty()) return false;
  size_t start = 0;
  while (true) {
    size_t dot = host.find('.', start);
    std::string_view label = host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (char c : label) {
      if (!is_ascii_alnum(c) && c != '-') return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

bool is_ipv6_literal(std::string_view host) {
  if (host.size() >= INET6_ADDRSTRLEN || host.find('\0') != std::string_view::npos) return false;
  std::array<char, INET6_ADDRSTRLEN> text{};
  std::copy(host.begin(), host.end(), text.begin());
  in6_addr address{};
  return inet_pton(AF_INET6, text.data(), &address) == 1;
}

// Decimal 1 to 65535, optionally after one "+".
[[nodiscard]] std::expected<uint16_t, NetworkErrorKind> parse_port(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::unexpected(ai_error::kMalformedEndpoint);
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::unexpected(ai_error::kMalformedEndpoint);
    value = value * 10 + static_cast<uint32_t>(c - '0');
    if (value > 65535) return std::unexpected(ai_error::kMalformedEndpoint);
  }
  if (value == 0) return std::unexpected(ai_error::kMalformedEndpoint);
  return static_cast<uint16_t>(value);
}

bool is_loopback_literal(std::string_view host) { return host == "localhost" || host == "127.0.0.1" || host == "::1"; }

[[nodiscard]] std::expected<void, NetworkErrorKind> check_provider_policy(const AiEndpoint& endpoint, AiProviderKind kind) {
  const bool https = endpoint.scheme == "https";
  bool allowed = false;
  switch (kind) {
    case AiProviderKind::Gemini:
      allowed = https && (endpoint.host == kGeminiDeveloperApiHost || endpoint.host == kVertexAiHost);
      break;
    case AiProviderKind::OpenAI: allowed = https && endpoint.host == kOpenAiApiHost; break;
    case AiProviderKind::Anthropic: allowed = https && endpoint.host == kAnthropicApiHost; break;
    case AiProviderKind::Ollama: allowed = https || is_loopback_literal(endpoint.host); break;
  }
  if (!allowed) return std::unexpected(ai_error::kEndpointNotAllowed);
  return {};
}

}  // namespace

std::string_view provider_id(AiProviderKind kind) {
  switch (kind) {
    case AiProviderKind::Gemini: return "gemini";
    case AiProviderKind::OpenAI: return "openai";
    case AiProviderKind::Anthropic: return "anthropic";
    case AiProviderKind::Ollama: return "ollama";
  }
  return "unknown";
}

bool follows_path_rule(std::string_view path) {
  if (path.find("//") != std::string_view::npos) return false;
  for (char c : path) {
    if (!is_ascii_alnum(c) && c != '-' && c != '.' && c != '/' && c != ':' && c != '_' && c != '~') return false;
  }
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    size_t end = slash == std::string_view::npos ? path.size() : slash;
    std::string_view segment = path.substr(start, end - start);
    if (segment == "." || segment == "..") return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

bool follows_query_rule(std::string_view query) {
  if (query.empty() || query.size() > kMaxQueryBytes) return false;
  if (query.find("..") != std::string_view::npos) return false;
  return std::ranges::all_of(query, [](char c) {
    return is_ascii_alnum(c) || c == '%' || c == '&' || c == '-' || c == '.' || c == '=' || c == '_' || c == '~';
  });
}

std::expected<void, NetworkErrorKind> validate_ai_endpoint(const AiEndpoint& endpoint, AiProviderKind kind) {
  const auto malformed = std::unexpected(ai_error::kMalformedEndpoint);
  if ((endpoint.scheme != "http" && endpoint.scheme != "https") || endpoint.port == 0) return malformed;
  const std::string& host = endpoint.host;
  if (host.empty() || host.size() > kMaxHostBytes) return malformed;
  for (char c : host) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte >= 127) return malformed;
  }
  const std::string& path = endpoint.path;
  if (path.size() > kMaxPathBytes || (!path.empty() && path.front() != '/')) return malformed;
  if (host.find(':') != std::string::npos ? !is_ipv6_literal(host) : !is_host_name(host)) return malformed;
  if (!path.empty()) {
    size_t question = path.find('?');
    std::string_view before = std::string_view(path).substr(1, question == std::string::npos ? std::string::npos
                                                                                              : question - 1);
    if (!follows_path_rule(before)) return malformed;
    if (question != std::string::npos && !follows_query_rule(std::string_view(path).substr(question + 1))) {
      return malformed;
    }
  }
  return check_provider_policy(endpoint, kind);
}

std::expected<AiEndpoint, NetworkErrorKind> parse_provider_base_url(AiProviderKind kind, std::string_view text) {
  const auto malformed = std::unexpected(ai_error::kMalformedEndpoint);
  if (text.empty() || text.size() > kMaxBaseUrlBytes) return malformed;
  if (std::ranges::any_of(text, [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) return malformed;

  size_t separator = text.find("://");
  if (separator == std::string_view::npos) return malformed;
  AiEndpoint endpoint;
  endpoint.scheme = std::string(text.substr(0, separator));
  if (endpoint.scheme != "http" && endpoint.scheme != "https") return malformed;
  std::string_view rest = text.substr(separator + 3);
  if (rest.empty() || rest.find_first_of("#?@\\") != std::string_view::npos) return malformed;

  size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  if (authority.empty() || authority.back() == '.') return malformed;

  std::string_view host;
  std::string_view port_text;
  bool has_port = false;
  if (authority.front() == '[') {
    size_t close = authority.find(']');
    if (close == std::string_view::npos) return malformed;
    host = authority.substr(1, close - 1);
    if (!is_ipv6_literal(host)) return malformed;
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return malformed;
      port_text = after.substr(1);
      has_port = true;
    }
  } else {
    size_t colon = authority.find(':');
    host = authority.substr(0, colon);
    if (colon != std::string_view::npos) {
      port_text = authority.substr(colon + 1);
      has_port = true;
    }
    if (!is_host_name(host)) return malformed;
  }
  if (has_port) {
    auto port = RARARODAR_TRY(parse_port(port_text));
    endpoint.port = port;
  } else {
    endpoint.port = endpoint.scheme == "http" ? 80 : 443;
  }
  endpoint.host.reserve(host.size());
  for (char c : host) endpoint.host.push_back(ascii_lower(c));

  if (slash != std::string_view::npos) {
    std::string_view path = rest.substr(slash + 1);
    if (!path.empty()) {
      if (!follows_path_rule(path)) return malformed;
      while (path.ends_with('/')) path.remove_suffix(1);
      if (!path.empty()) endpoint.path = "/" + std::string(path);
    }
  }
  RARARODAR_TRY(validate_ai_endpoint(endpoint, kind));
  return endpoint;
}

std::expected<AiEndpoint, NetworkErrorKind> join_endpoint_path(const AiEndpoint& base, AiProviderKind kind,
                                                               std::string_view request_path) {
  if (!request_path.starts_with('/') || !follows_path_rule(request_path.substr(1))) {
    return std::unexpected(ai_error::kMalformedEndpoint);
  }
  AiEndpoint joined = base;
  while (joined.path.ends_with('/')) joined.path.pop_back();
  joined.path += request_path;
  RARARODAR_TRY(validate_ai_endpoint(joined, kind));
  return joined;
}

std::expected<AiEndpoint, NetworkErrorKind> join_endpoint_path_with_query(const AiEndpoint& base,
                                                                          AiProviderKind kind,
                                                                          std::string_view request_path,
                                                                          std::string_view query) {
  if (!follows_query_rule(query)) return std::unexpected(ai_error::kMalformedEndpoint);
  auto joined = RARARODAR_TRY(join_endpoint_path(base, kind, request_path));
  joined.path += '?';
  joined.path += query;
  RARARODAR_TRY(validate_ai_endpoint(joined, kind));
  return joined;
}

std::string endpoint_text(const AiEndpoint& endpoint) {
  std::string text = endpoint.scheme + "://";
  if (endpoint.host.find(':') != std::string::npos) {
    text += '[' + endpoint.host + ']';
  } else {
    text += endpoint.host;
  }
  const bool default_port = (endpoint.scheme == "http" && endpoint.port == 80) ||
                            (endpoint.scheme == "https" && endpoint.port == 443);
  if (!default_port) text += ':' + std::to_string(endpoint.port);
  text += endpoint.path;
  return text;
}

}  // namespace rararodar
