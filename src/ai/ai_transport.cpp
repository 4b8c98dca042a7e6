/*
 * Sends one HTTP request to an AI provider and returns the parsed answer, over a connection
 * limited to addresses that were resolved and checked beforehand. A request is first built and
 * validated, then one of the exchange functions turns its time-out into an absolute monotonic
 * deadline and runs the shared sequence of resolving, sending and resolving again. That one
 * deadline covers the whole sequence, so a slow name lookup leaves less time for the answer. The
 * first failing step ends the exchange with its error kind, and nothing is retried here.
 */
#include "ai/ai_transport.h"

#include <algorithm>
#include <limits>

#include "common/try.h"
#include "net/address_policy.h"
#include "net/pinned_connection.h"

namespace rararodar {
namespace {

using Response = AiResult<AiHttpResponse>;

// Any scheme other than "https" counts as plain HTTP.
uint16_t default_port(std::string_view scheme) { return scheme == "https" ? 443 : 80; }

// The cast works only while both enums give a provider the same number. Renumbering one of them
// alone would check endpoints against the wrong provider's rules.
AiProviderKind provider_of(AuthHeaderKind auth) { return static_cast<AiProviderKind>(static_cast<uint8_t>(auth)); }

// A cancel check that the exchange steps never see but the network waits do.
class StepsIgnoreCancel final : public CancelCheck {
 public:
  bool cancelled() const override { return false; }
};

// Both lookups of an exchange go through here, so they pass the same checks and give lists that
// can be compared directly. A failed check rejects the whole set; the remaining addresses are not
// tried.
[[nodiscard]] AiResult<std::vector<ResolvedAddress>> resolve_address_set(const AiTransportContext& context, const std::string& host,
                                                           bool loopback_only, uint64_t deadline_ms,
                                                           const CancelCheck& cancel) {
  auto answer = RARARODAR_TRY(context.resolver.resolve_validated_host(host, deadline_ms, MonotonicClock{}, cancel));
  auto set = RARARODAR_TRY(collect_resolved_addresses(answer));
  RARARODAR_TRY(check_resolved_addresses(loopback_only, set));
  return set;
}

// Fails only once the clock is past the deadline (the pinned send fails at the deadline itself).
[[nodiscard]] AiResult<void> check_between_steps(uint64_t deadline_ms, const CancelCheck& steps) {
  // Cancellation is tested first, so a request that is both cancelled and late reports Cancelled.
  if (steps.cancelled()) return net_error(NetworkErrorKind::Cancelled);
  if (monotonic_now_ms() > deadline_ms) return net_error(NetworkErrorKind::DeadlineReached);
  return {};
}

bool is_redirect(uint16_t status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// `cancel` goes into the lookups and the send, while `steps` is polled only between them. Ordinary
// exchanges pass the same object for both; catalog requests pass one that never cancels as
// `steps`.
[[nodiscard]] Response exchange_with_deadline(const AiTransportContext& context, const AiExchangeRequest& request,
                                              uint64_t deadline_ms, const CancelCheck& cancel,
                                              const CancelCheck& steps) {
  const std::string& host = request.endpoint.host;
  auto first = RARARODAR_TRY(resolve_address_set(context, host, request.loopback_only, deadline_ms, cancel));
  RARARODAR_TRY(check_between_steps(deadline_ms, steps));

  auto response = RARARODAR_TRY(send_ai_request_pinned(context, request, first, deadline_ms, cancel));
  RARARODAR_TRY(check_between_steps(deadline_ms, steps));
  // A redirect is refused, not followed, because its target could be a host whose addresses were
  // never checked. Other statuses, such as 404 or 500, are not turned into errors at this point.
  if (is_redirect(response.status)) return net_error(NetworkErrorKind::RedirectRefused);
  if (response.body.size() > request.response_limit) return net_error(NetworkErrorKind::TooLarge);

  auto second = RARARODAR_TRY(resolve_address_set(context, host, request.loopback_only, deadline_ms, cancel));
  RARARODAR_TRY(check_between_steps(deadline_ms, steps));
  // This compares the lists as a whole: if the first lookup gave A and B and the second gives only
  // A, the answer is dropped. The request has already been sent by then, so this error does not
  // mean that the provider did nothing.
  if (second != first) return net_error(NetworkErrorKind::PeerNotAllowed);
  return response;
}

[[nodiscard]] AiResult<uint64_t> deadline_from_timeout(const AiExchangeRequest& request) {
  const uint64_t now = monotonic_now_ms();
  // Fractions of a millisecond are cut off: 1 s and 1999999 ns give 1001 ms.
  const uint64_t timeout_ms = request.timeout_seconds * 1000 + request.timeout_nanoseconds / 1000000;
  // Subtracting on the right keeps the test itself from overflowing, which `now + timeout_ms`
  // could do.
  if (timeout_ms > std::numeric_limits<uint64_t>::max() - now) return net_error(NetworkErrorKind::DeadlineReached);
  return now + timeout_ms;
}

// Runs after connecting and before any of the request is written, so a refused connection never
// receives the body or the key. The peer must be one of the pinned addresses and the host must be
// the one asked for, whatever the scheme.
[[nodiscard]] AiResult<void> check_connection(const AiExchangeRequest& request, const ConnectionInfo& info,
                                std::span<const ResolvedAddress> addresses) {
  if (!check_pinned_peer(info.peer, addresses) || info.host != request.endpoint.host) {
    return net_error(NetworkErrorKind::PeerNotAllowed);
  }
  if (request.endpoint.scheme == "https") {
    // An unknown TLS version is refused just like one that is too low.
    if (!info.tls_used || !info.certificate_verified || !info.tls_version_known || info.tls_version < 2) {
      return net_error(NetworkErrorKind::PeerNotAllowed);
    }
    return {};
  }
  // Plain HTTP is accepted only to a loopback peer and only for a request without an
  // authentication header kind, so provider credentials are not meant to travel this way.
  if (request.auth != AuthHeaderKind::NoAuth || !is_loopback_address(info.peer) || info.tls_used) {
    return net_error(NetworkErrorKind::PeerNotAllowed);
  }
  return {};
}

// Names the stage at which a general I/O failure happened. More specific kinds pass through, so a
// cancelled write stays Cancelled and does not become SendFailed.
NetworkErrorKind io_failure_as(NetworkErrorKind kind, NetworkErrorKind replacement) {
  return kind == NetworkErrorKind::IoFailure ? replacement : kind;
}

}  // namespace

AiResult<AiExchangeRequest> build_ai_http_request(bool post, AuthHeaderKind auth, AiEndpoint endpoint,
                                                  std::string body, std::optional<SecretBuffer> api_key,
                                                  uint64_t response_limit, uint64_t timeout_seconds,
                                                  uint32_t timeout_nanoseconds, bool loopback_only) {
  RARARODAR_TRY(validate_ai_endpoint(endpoint, provider_of(auth)));
  // Only a POST needs a body. A body of exactly the maximum size is accepted.
  if ((post && body.empty()) || body.size() > kMaxAiRequestBody) return net_error(NetworkErrorKind::RequestBodyInvalid);
  if (response_limit == 0 || response_limit > kMaxAiResponseBody) return net_error(NetworkErrorKind::TooLarge);
  // The range is 1 s to exactly 120 s: 120 s plus 1 ns is refused, and so is half a second given
  // as 0 s and 500000000 ns.
  if (timeout_seconds == 0 || timeout_seconds > 120 || (timeout_seconds == 120 && timeout_nanoseconds != 0) ||
      timeout_nanoseconds >= 1000000000) {
    return net_error(NetworkErrorKind::TimeoutSettingInvalid);
  }
  // A missing key passes; only a key that is present has its length checked.
  if (api_key && (api_key->empty() || api_key->size() > 65536)) return net_error(NetworkErrorKind::CredentialInvalid);
  return AiExchangeRequest{std::move(endpoint), std::move(body),     std::move(api_key), timeout_seconds,
                           timeout_nanoseconds, response_limit,      post,               loopback_only,
                           auth};
}

Response exchange_ai_request(const AiTransportContext& context, const AiExchangeRequest& request,
                             const CancelCheck& cancel) {
  if (cancel.cancelled()) return net_error(NetworkErrorKind::Cancelled);
  auto deadline = RARARODAR_TRY(deadline_from_timeout(request));
  return exchange_with_deadline(context, request, deadline, cancel, cancel);
}

Response exchange_ai_request_before(const AiTransportContext& context, const AiExchangeRequest& request,
                                    uint64_t deadline_ms, const CancelCheck& cancel) {
  if (cancel.cancelled()) return net_error(NetworkErrorKind::Cancelled);
  if (monotonic_now_ms() >= deadline_ms) return net_error(NetworkErrorKind::DeadlineReached);
  auto own = RARARODAR_TRY(deadline_from_timeout(request));
  // The earlier limit wins: at 1000 ms, a 30 s time-out gives 31000, so a caller's deadline of
  // 11000 is the one used.
  return exchange_with_deadline(context, request, std::min(own, deadline_ms), cancel, cancel);
}

Response exchange_catalog_request(const AiTransportContext& context, const AiExchangeRequest& request,
                                  const CancelCheck& cancel) {
  auto deadline = RARARODAR_TRY(deadline_from_timeout(request));
  // The real cancel check still reaches the lookups and the send, but a cancel that arrives after
  // the last lookup no longer discards a finished answer.
  return exchange_with_deadline(context, request, deadline, cancel, StepsIgnoreCancel{});
}

Response send_ai_request_pinned(const AiTransportContext& context, const AiExchangeRequest& request,
                                std::span<const ResolvedAddress> addresses, uint64_t deadline_ms,
                                const CancelCheck& cancel) {
  if (addresses.empty()) return net_error(NetworkErrorKind::ResolutionFailed);
  if (monotonic_now_ms() >= deadline_ms) return net_error(NetworkErrorKind::DeadlineReached);
  const AiEndpoint& endpoint = request.endpoint;
  const bool tls = endpoint.scheme == "https";

  ConnectionInfo info;
  std::unique_ptr<TransportStream> stream;
  if (tls) {
    auto connection =
        connect_pinned_tls(context.certificate_policy, endpoint.host, endpoint.port, addresses, deadline_ms, cancel);
    // Only the TLS branch renames an I/O failure to ConnectFailed; the plain branch returns the
    // connection error unchanged.
    if (!connection) return net_error(io_failure_as(connection.error(), NetworkErrorKind::ConnectFailed));
    info = std::move(connection->info);
    stream = std::move(connection->stream);
  } else {
    auto connection =
        RARARODAR_TRY(connect_pinned_addresses(endpoint.host, endpoint.port, addresses, deadline_ms, cancel));
    info = std::move(connection.info);
    stream = std::move(connection.stream);
  }
  RARARODAR_TRY(check_connection(request, info, addresses));
  // Last cancel poll before the request is written; from here on, cancelling depends on the write
  // and read calls.
  if (cancel.cancelled()) return net_error(NetworkErrorKind::Cancelled);

  AiHttpRequest wire;
  wire.host = endpoint.host;
  // The Host line names the port only when it is not the scheme's default.
  wire.port = endpoint.port == default_port(endpoint.scheme) ? 0 : endpoint.port;
  wire.path = endpoint.path;
  wire.body = request.body;
  wire.api_key = request.api_key;
  wire.response_limit = request.response_limit;
  wire.post = request.post;
  wire.auth = request.auth;
  wire.query_key_host = std::string(kVertexAiHost);
  {
    auto written = write_http_request(wire);
    // The key copy is dropped before the write result is examined, so an early return on error
    // does not keep it longer. The enclosing block likewise ends the life of the serialised
    // request before the wait for the answer begins.
    wire.api_key.reset();
    const auto bytes = RARARODAR_TRY(std::move(written));
    auto sent = stream->write_all(as_bytes_view(bytes.view()), deadline_ms, cancel);
    if (!sent) return net_error(io_failure_as(sent.error(), NetworkErrorKind::SendFailed));
  }
  auto raw = read_http_response(*stream, request.response_limit, deadline_ms, cancel);
  if (!raw) return net_error(io_failure_as(raw.error(), NetworkErrorKind::ReceiveFailed));
  return parse_http_response(*raw, request.response_limit);
}

}  // namespace rararodar
