#pragma once

#include "common/clock.h"
#include "macro/network_policy/network_destination_policy.h"
#include "net/certificate_policy.h"
#include "net/name_resolver.h"
#include "net/transport_stream.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rararodar {

// A macro's one GET over HTTP or HTTPS: no redirects, no cookies, no credentials, no compression, only
// Content-Length framing, at most 1 MiB of body, returned as text. Every address used has passed the
// destination policy, the connection is pinned to them, and the host must resolve to the same set again
// after the response has been read.

enum class MacroFetchError : uint8_t {
  UrlRefused = 0,
  AddressRefused = 2,
  NotPinned = 3,
  Redirect = 4,
  BadHeaders = 5,
  TooLarge = 6,
  Malformed = 7,
  DeadlinePassed = 8,
  Cancelled = 9,
  NetworkFailure = 10,
};

template <typename T>
using FetchResult = std::expected<T, MacroFetchError>;

inline constexpr uint64_t kFetchStepLimitMs = 10000;
inline constexpr size_t kMaxFetchHeaderBlockBytes = 65536;
inline constexpr size_t kMaxFetchBodyBytes = 1048576;
inline constexpr size_t kMaxFetchResponseBytes = kMaxFetchHeaderBlockBytes + 4 + kMaxFetchBodyBytes;

struct FetchResponse {
  std::vector<std::pair<std::string, std::string>> headers;  // arrival order; values trimmed
  std::string body;
  uint16_t status = 0;
};

MacroFetchError fetch_error_of(NetworkErrorKind kind);

// The raw response up to the server's close; Malformed or BadHeaders.
[[nodiscard]] FetchResult<FetchResponse> parse_fetch_response(std::string_view raw);
// Status, size and header rules; Redirect, BadHeaders, TooLarge or Malformed.
[[nodiscard]] FetchResult<void> check_fetch_response(const FetchResponse& response);
// The request bytes for the target.
std::string build_fetch_request(const MacroFetchTarget& target);

// Connections the fetch may open; the default goes to the network core.
class FetchConnector {
 public:
  struct Connection {
    ConnectionInfo info;
    std::unique_ptr<TransportStream> stream;
  };
  virtual ~FetchConnector() = default;
  // `deadline_ms` on the monotonic clock.
  [[nodiscard]] virtual NetResult<Connection> connect(const MacroFetchTarget& target,
                                                      std::span<const ResolvedAddress> pinned,
                                                      uint64_t deadline_ms, const CancelCheck& cancel) = 0;
};

// Plain connections through `connect_pinned_addresses`, TLS through `connect_pinned_tls` with a new
// certificate policy for each fetch made by `make_policy`.
class NetworkFetchConnector final : public FetchConnector {
 public:
  using PolicyFactory = std::function<std::shared_ptr<CertificatePolicy>()>;
  explicit NetworkFetchConnector(PolicyFactory make_policy = [] { return new_certificate_policy(); })
      : make_policy_(std::move(make_policy)) {}
  [[nodiscard]] NetResult<Connection> connect(const MacroFetchTarget& target, std::span<const ResolvedAddress> pinned,
                                              uint64_t deadline_ms, const CancelCheck& cancel) override;

 private:
  PolicyFactory make_policy_;
};

// Connects, checks the connection against the pins, sends the request and parses the whole response.
// `step_deadline_tick_ms` on the tick clock.
[[nodiscard]] FetchResult<FetchResponse> send_fetch_request(FetchConnector& connector, const MacroFetchTarget& target,
                                                            std::span<const ResolvedAddress> pinned,
                                                            uint64_t step_deadline_tick_ms, const CancelCheck& cancel);

// What the host loop calls for "netFetch". Holds no state of its own between fetches.
class MacroNetworkFetcher {
 public:
  MacroNetworkFetcher(NameResolver& resolver, std::shared_ptr<FetchConnector> connector)
      : resolver_(resolver), connector_(std::move(connector)) {}

  // `deadline_tick_ms` on the tick clock (`tick_count_now_ms`).
  [[nodiscard]] FetchResult<std::string> fetch_macro_url(std::string_view url, bool loopback_only,
                                                         uint64_t deadline_tick_ms, const CancelCheck& cancel);

 private:
  [[nodiscard]] FetchResult<std::vector<ResolvedAddress>> resolve_checked(const std::string& host, bool loopback_only,
                                                                          uint64_t step_deadline,
                                                                          const CancelCheck& cancel);
  NameResolver& resolver_;
  std::shared_ptr<FetchConnector> connector_;
};

// The fetcher the program uses: the system resolver and the network core.
MacroNetworkFetcher system_macro_fetcher();

}  // namespace rararodar
