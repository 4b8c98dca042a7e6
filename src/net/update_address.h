#pragma once

#include "net/update_error.h"

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

// Hosts an update request or redirect may reach, and how many redirects it may follow.
struct HostAllowList {
  std::vector<std::string> hosts;  // lower case, no duplicates, in the order given
  uint8_t max_redirects = 0;
};

inline constexpr uint8_t kUpdateRedirectLimit = 3;

// The host of an "https://" address on port 443, in lower case; AddressRefused otherwise.
[[nodiscard]] std::expected<std::string, UpdateErrorKind> check_update_url_host(std::string_view address);

// A DNS name of letters, digits and "-" labels: no address literal and not the reserved loopback name.
[[nodiscard]] bool is_plain_host_name(std::string_view host);

[[nodiscard]] std::expected<HostAllowList, UpdateErrorKind> allow_list_for_url(std::string_view address);
[[nodiscard]] std::expected<HostAllowList, UpdateErrorKind> allow_list_for_hosts(std::span<const std::string> hosts,
                                                                                 uint8_t max_redirects);
[[nodiscard]] std::expected<void, UpdateErrorKind> allow_list_permits(const HostAllowList& list,
                                                                      std::string_view address);

}  // namespace rararodar
