/*
 * Decides which host names and IP addresses an outgoing request may use. Names are checked as
 * text, while addresses are compared as network-order bytes against constant prefix tables. The
 * two destination checks share one loop and differ only in how they treat site-local IPv6; the
 * public-address test applies its own IPv6 rule to the same tables. Nothing here resolves names or
 * keeps state, so callers must pass in the addresses they mean to connect to.
 */
#include "net/address_policy.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace rararodar {
namespace {

// Prefix bytes that are not spelled out are zero. An IPv4 range uses just the first four bytes.
struct AddressRange {
  std::array<uint8_t, 16> prefix;
  unsigned prefix_bits;
};

bool in_range(std::span<const uint8_t> address, const AddressRange& range) {
  unsigned full_bytes = range.prefix_bits / 8;
  unsigned rest_bits = range.prefix_bits % 8;
  if (!std::equal(address.begin(), address.begin() + full_bytes, range.prefix.begin())) return false;
  if (rest_bits == 0) return true;
  auto mask = static_cast<uint8_t>(0xFF << (8 - rest_bits));
  return (address[full_bytes] & mask) == (range.prefix[full_bytes] & mask);
}

bool in_any(std::span<const uint8_t> address, std::span<const AddressRange> ranges) {
  return std::ranges::any_of(ranges, [&](const AddressRange& range) { return in_range(address, range); });
}

// Special-purpose IPv4 space: this network, private, shared, loopback, link-local, protocol assignments,
// documentation, benchmarking, and everything from multicast upwards.
constexpr AddressRange kSpecialIpv4[] = {
    {{0}, 8},          {{10}, 8},           {{100, 64}, 10},     {{127}, 8},
    {{169, 254}, 16},  {{172, 16}, 12},     {{192, 0, 0}, 24},   {{192, 0, 2}, 24},
    {{192, 168}, 16},  {{198, 18}, 15},     {{198, 51, 100}, 24}, {{203, 0, 113}, 24},
    {{224}, 3},
};

// The carried IPv4 address sits in bytes 12 to 15. The destination checks refuse this range as a
// whole, whereas is_public_address unpacks it.
constexpr AddressRange kIpv4Mapped = {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}, 96};
constexpr AddressRange kIpv4Compatible = {{}, 96};  // also covers :: and ::1
constexpr AddressRange kIpv6Documentation = {{0x20, 0x01, 0x0D, 0xB8}, 32};
constexpr AddressRange kIpv6GlobalUnicast = {{0x20}, 3};

constexpr AddressRange kSpecialIpv6[] = {
    kIpv4Compatible, kIpv4Mapped, kIpv6Documentation, {{0xFC}, 7}, {{0xFE, 0x80}, 10}, {{0xFF}, 8},
};

bool is_special_ipv4(std::span<const uint8_t> four) { return in_any(four, kSpecialIpv4); }

constexpr AddressRange kNat64 = {{0x00, 0x64, 0xFF, 0x9B}, 96};
constexpr AddressRange k6to4 = {{0x20, 0x02}, 16};
constexpr AddressRange kSiteLocal = {{0xFE, 0xC0}, 10};

// NAT64 and 6to4 addresses reach the IPv4 address they carry, so that address decides.
bool is_public_ipv6_destination(std::span<const uint8_t> bytes, bool refuse_site_local) {
  if (in_range(bytes, kNat64)) return !is_special_ipv4(bytes.subspan(12));
  if (in_range(bytes, k6to4)) return !is_special_ipv4(bytes.subspan(2, 4));
  // Needs its own test because fe80::/10 in the table does not cover it: the second byte's top two
  // bits are 11 here and 10 there.
  if (refuse_site_local && in_range(bytes, kSiteLocal)) return false;
  return !in_any(bytes, kSpecialIpv6);
}

// One refused address fails the whole list, so a name that resolves to a mix of public and private
// addresses is rejected. An empty list succeeds; collect_resolved_addresses is what turns
// emptiness into an error.
[[nodiscard]] NetResult<void> check_destination_addresses(bool loopback_only, bool refuse_site_local,
                                            std::span<const ResolvedAddress> addresses) {
  for (const ResolvedAddress& address : addresses) {
    bool accepted = loopback_only ? is_loopback_address(address)
                    : address.family == ResolvedAddress::Family::IPv4
                        ? !is_special_ipv4(address.address_bytes())
                        : is_public_ipv6_destination(address.address_bytes(), refuse_site_local);
    if (!accepted) return net_error(NetworkErrorKind::ResolutionFailed);
  }
  return {};
}

bool is_label_character(char c) {
  // Spelled-out ASCII ranges do not depend on the locale, and bytes above 0x7F fail them.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

}  // namespace

bool is_loopback_address(const ResolvedAddress& address) {
  if (address.family == ResolvedAddress::Family::IPv4) return address.bytes[0] == 127;
  static constexpr std::array<uint8_t, 16> kLoopback6 = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  return address.bytes == kLoopback6;
}

bool check_request_host(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  // inet_aton needs a terminated string, which a string_view does not promise.
  std::string text(host);
  // The resolver also reads the short and numeric IPv4 forms ("127.1", "0x7f.1", "2130706433").
  in_addr numeric{};
  if (ResolvedAddress::from_literal(text) || inet_aton(text.c_str(), &numeric) != 0) return false;
  if (equals_ignoring_case(host, "localhost")) return false;
  size_t start = 0;
  while (true) {
    size_t dot = host.find('.', start);
    std::string_view label = host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // Also refuses "a..b" and a trailing dot, as in "example.com.", since both produce an empty
    // label.
    if (label.empty() || label.size() > 63) return false;
    if (label.front() == '-' || label.back() == '-') return false;
    if (!std::ranges::all_of(label, is_label_character)) return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

NetResult<void> check_resolved_addresses(bool loopback_only, std::span<const ResolvedAddress> addresses) {
  return check_destination_addresses(loopback_only, false, addresses);
}

NetResult<void> check_fetch_addresses(bool loopback_only, std::span<const ResolvedAddress> addresses) {
  return check_destination_addresses(loopback_only, true, addresses);
}

NetResult<std::vector<ResolvedAddress>> collect_resolved_addresses(std::span<const ResolvedAddress> addresses) {
  std::vector<ResolvedAddress> distinct(addresses.begin(), addresses.end());
  // std::unique removes only neighbouring duplicates, so the sort has to come first. It also gives
  // equal address sets the same order, which lets two results be compared directly.
  std::ranges::sort(distinct);
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  // The limit counts distinct addresses: 20 entries holding 16 different ones pass.
  if (distinct.empty() || distinct.size() > 16) return net_error(NetworkErrorKind::ResolutionFailed);
  return distinct;
}

bool is_public_address(const ResolvedAddress& address) {
  std::span<const uint8_t> bytes = address.address_bytes();
  if (address.family == ResolvedAddress::Family::IPv4) return !is_special_ipv4(bytes);
  if (in_range(bytes, kIpv4Mapped)) return !is_special_ipv4(bytes.subspan(12));
  // An allow rule, unlike the table lookup of the destination checks: loopback, fc00::/7 and
  // 64:ff9b::/96 fail simply by lying outside 2000::/3.
  return in_range(bytes, kIpv6GlobalUnicast) && !in_range(bytes, kIpv6Documentation);
}

}  // namespace rararodar
