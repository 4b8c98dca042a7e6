#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "net/network_error.h"
#include "net/resolved_address.h"

namespace rararodar {

// Address rules for outgoing requests. Two callers judge "public" differently: requests with a
// destination policy (`check_resolved_addresses`) refuse listed special ranges, while the update download
// (`is_public_address`) accepts only global unicast IPv6. Both read the same range tables.

// A DNS name fit for a request: 1 to 253 bytes, not an address literal (short IPv4 forms included), not "localhost" in any case, and
// dot-separated labels of 1 to 63 letters, digits and "-" that neither begin nor end with "-".
[[nodiscard]] bool check_request_host(std::string_view host);

// With `loopback_only`, every address must be 127.0.0.0/8 or ::1; without it none may lie in a special
// range. Success, or ResolutionFailed.
[[nodiscard]] NetResult<void> check_resolved_addresses(bool loopback_only, std::span<const ResolvedAddress> addresses);

// The macro fetch's rule: as above, and site-local IPv6 (fec0::/10) is refused too. NAT64 (64:ff9b::/96) and
// 6to4 (2002::/16) addresses are judged by the IPv4 address they carry, by both rules.
[[nodiscard]] NetResult<void> check_fetch_addresses(bool loopback_only, std::span<const ResolvedAddress> addresses);

// The distinct addresses in ascending order (IPv4 first, then by bytes); ResolutionFailed when none or
// more than 16 remain.
[[nodiscard]] NetResult<std::vector<ResolvedAddress>> collect_resolved_addresses(
    std::span<const ResolvedAddress> addresses);

// The update download's rule: IPv4 outside the special ranges; ::ffff:a.b.c.d judged as a.b.c.d; any other
// IPv6 inside 2000::/3 and outside 2001:db8::/32.
[[nodiscard]] bool is_public_address(const ResolvedAddress& address);

bool is_loopback_address(const ResolvedAddress& address);

}  // namespace rararodar
