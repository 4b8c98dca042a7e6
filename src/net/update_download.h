#pragma once

#include "common/clock.h"
#include "net/certificate_policy.h"
#include "net/resolved_address.h"
#include "net/transport_stream.h"
#include "net/update_address.h"
#include "net/update_error.h"

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace rararodar {

inline constexpr uint64_t kUpdateTimeBudgetMs = 300000;
inline constexpr uint64_t kMaxAnnouncedLength = 1073741824;
inline constexpr size_t kMaxResponseHead = 65536;

struct UpdateRequestTarget {
  std::string host;  // lower case
  std::string path;  // begins with "/"
  uint16_t port = 443;
};

struct UpdateResponseHead {
  bool has_content_length = false;
  uint64_t content_length = 0;
  Bytes after_head;  // body bytes that came in the same reads as the head
  std::optional<std::string> location;
  uint16_t status = 0;
};

// Name resolution of one hop; tests put their own in place of the system resolver.
using UpdateHostResolver = std::function<NetResult<std::vector<ResolvedAddress>>(
    std::string_view host, uint64_t deadline_ms, const CancelCheck& cancel)>;
UpdateHostResolver system_update_host_resolver();

[[nodiscard]] std::expected<UpdateRequestTarget, UpdateErrorKind> parse_request_target(std::string_view address);
[[nodiscard]] std::expected<UpdateResponseHead, UpdateErrorKind> parse_response_head(std::string_view received);

// The hop's pinned list: every resolved address must be public and there must be 1 to 16 of them as
// resolved; then distinct, IPv4 first, ascending. NetworkFailure otherwise.
[[nodiscard]] std::expected<std::vector<ResolvedAddress>, UpdateErrorKind> pin_update_addresses(
    std::span<const ResolvedAddress> resolved);

struct UpdateDownload {
  std::string address;
  HostAllowList allow_list;
  uint64_t body_limit = 0;
  uint64_t time_budget_ms = kUpdateTimeBudgetMs;
};

// One GET over verified TLS, following allow-listed redirects, returning a Content-Length body.
[[nodiscard]] std::expected<Bytes, UpdateErrorKind> download_update_resource(
    const UpdateDownload& request, std::shared_ptr<CertificatePolicy> policy, CancelFlagWithClock& control,
    const UpdateHostResolver& resolver);

// The same with the system's trust anchors, resolver and the full time budget.
[[nodiscard]] std::expected<Bytes, UpdateErrorKind> fetch_update_resource(std::string_view address,
                                                                          const HostAllowList& allow_list,
                                                                          uint64_t body_limit,
                                                                          const std::atomic<uint8_t>& cancel_flag);

}  // namespace rararodar
