#include "net/update_address.h"

#include "common/try.h"

#include "common/ascii.h"
#include "net/address_policy.h"

#include <algorithm>

namespace rararodar {
namespace {

constexpr size_t kMinAddress = 8;
constexpr size_t kMaxAddress = 2048;
constexpr uint8_t kMaxAllowedRedirects = 8;
constexpr std::string_view kScheme = "https://";

}  // namespace

// The request host rule is the same name rule, a little stricter (at most 253 bytes, no short numeric
// IPv4 forms that the resolver would read as addresses).
bool is_plain_host_name(std::string_view host) { return check_request_host(host); }

std::expected<std::string, UpdateErrorKind> check_update_url_host(std::string_view address) {
  auto refused = std::unexpected(UpdateErrorKind::AddressRefused);
  if (address.size() < kMinAddress || address.size() > kMaxAddress) return refused;
  if (!std::ranges::all_of(address, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return refused;
  if (!address.starts_with(kScheme)) return refused;
  if (address.find_first_of("\n\r#@") != std::string_view::npos) return refused;
  std::string_view authority = address.substr(kScheme.size());
  authority = authority.substr(0, authority.find('/'));
  std::string_view host = authority;
  if (size_t colon = authority.find(':'); colon != std::string_view::npos) {
    if (authority.substr(colon + 1) != "443") return refused;
    host = authority.substr(0, colon);
  }
  if (!is_plain_host_name(host)) return refused;
  return ascii_lowercase(host);
}

std::expected<HostAllowList, UpdateErrorKind> allow_list_for_url(std::string_view address) {
  return HostAllowList{{RARARODAR_TRY(check_update_url_host(address))}, kUpdateRedirectLimit};
}

std::expected<HostAllowList, UpdateErrorKind> allow_list_for_hosts(std::span<const std::string> hosts,
                                                                   uint8_t max_redirects) {
  if (hosts.empty() || max_redirects > kMaxAllowedRedirects) return std::unexpected(UpdateErrorKind::AddressRefused);
  HostAllowList list{{}, max_redirects};
  for (const std::string& host : hosts) {
    if (!is_plain_host_name(host)) return std::unexpected(UpdateErrorKind::AddressRefused);
    std::string name = ascii_lowercase(host);
    if (std::ranges::find(list.hosts, name) == list.hosts.end()) list.hosts.push_back(std::move(name));
  }
  return list;
}

std::expected<void, UpdateErrorKind> allow_list_permits(const HostAllowList& list, std::string_view address) {
  const std::string host = RARARODAR_TRY(check_update_url_host(address));
  if (std::ranges::find(list.hosts, host) == list.hosts.end()) return std::unexpected(UpdateErrorKind::AddressRefused);
  return {};
}

}  // namespace rararodar
