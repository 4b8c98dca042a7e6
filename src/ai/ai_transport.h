#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ai/provider_endpoint.h"
#include "common/clock.h"
#include "common/secret_buffer.h"
#include "net/certificate_policy.h"
#include "net/http_request_writer.h"
#include "net/http_response_reader.h"
#include "net/name_resolver.h"
#include "net/resolved_address.h"

namespace rararodar {

inline constexpr uint64_t kMaxAiRequestBody = 2097152;
inline constexpr uint64_t kMaxAiResponseBody = 4194304;
inline constexpr uint64_t kMaxAiResolvedAddresses = 16;

// One request to a provider, checked by `build_ai_http_request`. The key copy is wiped when it is dropped.
struct AiExchangeRequest {
  AiEndpoint endpoint;
  std::string body;
  std::optional<SecretBuffer> api_key;
  uint64_t timeout_seconds = 0;
  uint32_t timeout_nanoseconds = 0;
  uint64_t response_limit = 0;
  bool post = true;
  bool loopback_only = false;  // every address of the host must be a loopback address (local Ollama)
  AuthHeaderKind auth = AuthHeaderKind::NoAuth;
};

// What an exchange runs on. The resolver is the process's one unless a test hands in its own.
struct AiTransportContext {
  NameResolver& resolver;
  std::shared_ptr<CertificatePolicy> certificate_policy;
};

// Endpoint (2, 3), body (7), response limit (8), time-out (10), key length (6), in that order.
[[nodiscard]] AiResult<AiExchangeRequest> build_ai_http_request(bool post, AuthHeaderKind auth, AiEndpoint endpoint,
                                                                std::string body, std::optional<SecretBuffer> api_key,
                                                                uint64_t response_limit, uint64_t timeout_seconds,
                                                                uint32_t timeout_nanoseconds, bool loopback_only);

// Resolves, checks every address, connects only to those, refuses redirects and oversized answers, and
// resolves again after the answer: an answer from a name that moved to other addresses is dropped (13).
[[nodiscard]] AiResult<AiHttpResponse> exchange_ai_request(const AiTransportContext& context,
                                                           const AiExchangeRequest& request, const CancelCheck& cancel);
// As above, never later than `deadline_ms`.
[[nodiscard]] AiResult<AiHttpResponse> exchange_ai_request_before(const AiTransportContext& context,
                                                                  const AiExchangeRequest& request,
                                                                  uint64_t deadline_ms, const CancelCheck& cancel);
// For catalogs: the cancel check reaches the network waits only, never the steps between them.
[[nodiscard]] AiResult<AiHttpResponse> exchange_catalog_request(const AiTransportContext& context,
                                                                const AiExchangeRequest& request,
                                                                const CancelCheck& cancel);

// One connection to one of `addresses`, one request, one answer.
[[nodiscard]] AiResult<AiHttpResponse> send_ai_request_pinned(const AiTransportContext& context,
                                                              const AiExchangeRequest& request,
                                                              std::span<const ResolvedAddress> addresses,
                                                              uint64_t deadline_ms, const CancelCheck& cancel);

}  // namespace rararodar
