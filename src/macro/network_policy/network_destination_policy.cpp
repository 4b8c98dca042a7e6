/*
 * Decides from text alone which URLs a fetch may use, and puts the answers of the address policy
 * into this layer's error type. check_macro_fetch_url splits a URL into scheme, host, port and
 * normalised path, with parse_host_port reading the authority, and macro_fetch_url_text joins the
 * parts again. check_network_policy_entry reads an allow-list pattern with the same parser and
 * then runs the whole pattern through the URL check, so an entry and a fetch follow the same
 * rules. Nothing here keeps state between calls.
 */
#include "macro/network_policy/network_destination_policy.h"

#include "common/ascii.h"
#include "macro/network_policy/request_path.h"
#include "net/address_policy.h"

#include <algorithm>
#include <charconv>

namespace rararodar {
namespace {

// The colon is here for IPv6 literals only: in an unbracketed authority parse_host_port has
// already split at the single colon it allows.
bool is_host_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == ':';
}

// Decimal digits with an optional leading "+"; leading zeros allowed; 1 to 65535.
std::optional<uint16_t> parse_port(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    value = value * 10 + static_cast<uint32_t>(c - '0');
    // Testing after each digit keeps the sum from overflowing, however long the text: it never
    // exceeds 65535 * 10 + 9 = 655359. "000443" gives 443, while "65536" fails at its last digit.
    if (value > 65535) return std::nullopt;
  }
  if (value == 0) return std::nullopt;
  return static_cast<uint16_t>(value);
}

}  // namespace

std::optional<HostPort> parse_host_port(std::string_view authority, uint16_t default_port) {
  std::string_view host;
  std::optional<std::string_view> port_text;
  if (authority.starts_with('[')) {
    size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(1, close - 1);
    std::string_view rest = authority.substr(close + 1);
    if (!rest.empty()) {
      if (!rest.starts_with(':')) return std::nullopt;
      port_text = rest.substr(1);
    }
    // A zone identifier ("%eth0") fails here, as "%" is no address character.
    auto literal = ResolvedAddress::from_literal(std::string(host));
    if (!literal || literal->family != ResolvedAddress::Family::IPv6) return std::nullopt;
  } else {
    size_t colon = authority.find(':');
    // Two colons without brackets could be an IPv6 literal or a host with a port, so "::1" is
    // refused here and must be written "[::1]".
    if (colon != std::string_view::npos && authority.find(':', colon + 1) != std::string_view::npos) {
      return std::nullopt;
    }
    host = authority.substr(0, colon);
    if (colon != std::string_view::npos) port_text = authority.substr(colon + 1);
  }
  uint16_t port = default_port;
  // A colon with nothing after it sets port_text to an empty string, so "host:" is refused and
  // does not fall back to the default.
  if (port_text) {
    auto parsed = parse_port(*port_text);
    if (!parsed) return std::nullopt;
    port = *parsed;
  }
  // parse_port never gives 0, so this catches a zero default when no port was written.
  if (port == 0) return std::nullopt;
  // A trailing dot would give one DNS name two spellings, and an allow-list compares text.
  if (host.empty() || host.front() == '.' || host.back() == '.') return std::nullopt;
  if (!std::ranges::all_of(host, is_host_character)) return std::nullopt;
  return HostPort{ascii_lowercase(host), port};
}

std::optional<MacroFetchTarget> check_macro_fetch_url(std::string_view url) {
  if (url.empty() || url.size() > kMaxFetchUrlBytes) return std::nullopt;
  // Bytes above 0x7E fail whether char is signed or not: they are either negative or too large.
  if (!std::ranges::all_of(url, [](char c) { return c >= 0x21 && c <= 0x7E; })) return std::nullopt;
  if (url.find('#') != std::string_view::npos) return std::nullopt;
  MacroFetchTarget target;
  uint16_t default_port = 0;
  if (url.starts_with("https://")) {
    target.scheme = "https";
    default_port = 443;
    url.remove_prefix(8);
  } else if (url.starts_with("http://")) {
    target.scheme = "http";
    default_port = 80;
    url.remove_prefix(7);
  } else {
    return std::nullopt;
  }
  size_t end = std::min(url.find_first_of("/?"), url.size());
  std::string_view authority = url.substr(0, end);
  if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
  auto host_port = parse_host_port(authority, default_port);
  if (!host_port) return std::nullopt;
  target.host = std::move(host_port->host);
  target.port = host_port->port;
  std::string_view rest = url.substr(end);
  auto path = normalise_request_path(rest.empty()            ? "/"
                                     : rest.starts_with('?') ? "/" + std::string(rest)
                                                             : std::string(rest));
  if (!path) return std::nullopt;
  target.path_and_query = std::move(*path);
  return target;
}

std::string macro_fetch_url_text(const MacroFetchTarget& target) {
  const bool https = target.scheme == "https";
  std::string url = https ? "https://" : "http://";
  // The stored host has no brackets, so an IPv6 literal gets them back here; otherwise its colons
  // would be read as a port separator.
  url += target.host.find(':') != std::string::npos ? "[" + target.host + "]" : target.host;
  if (target.port != (https ? 443 : 80)) url += ":" + std::to_string(target.port);
  return url + target.path_and_query;
}

std::expected<void, FetchAddressError> check_fetch_address_set(bool loopback_only,
                                                              std::span<const ResolvedAddress> addresses) {
  if (!check_fetch_addresses(loopback_only, addresses)) return std::unexpected(FetchAddressError::Refused);
  return {};
}

std::expected<std::vector<ResolvedAddress>, FetchAddressError> collect_fetch_addresses(
    std::span<const ResolvedAddress> addresses) {
  auto collected = collect_resolved_addresses(addresses);
  if (!collected) return std::unexpected(FetchAddressError::Refused);
  return std::move(*collected);
}

std::expected<void, NetworkPolicyFault> check_network_policy_entry(std::string_view url_pattern,
                                                                  std::span<const std::string> methods) {
  auto fault = [](NetworkPolicyFault f) { return std::unexpected(f); };
  if (url_pattern.empty() || url_pattern == "*") return fault(NetworkPolicyFault::MissingPattern);
  std::string_view rest;
  bool https = url_pattern.starts_with("https://");
  if (https) {
    rest = url_pattern.substr(8);
  } else if (url_pattern.starts_with("http://")) {
    rest = url_pattern.substr(7);
  } else {
    return fault(url_pattern.find("://") == std::string_view::npos ? NetworkPolicyFault::HostNotExplicit
                                                                   : NetworkPolicyFault::SchemeNotAllowed);
  }
  std::string_view authority = rest.substr(0, std::min(rest.find_first_of("/?"), rest.size()));
  if (authority.find('@') != std::string_view::npos) return fault(NetworkPolicyFault::UserInfo);
  if (authority.empty() || authority.find('*') != std::string_view::npos) {
    return fault(NetworkPolicyFault::HostNotExplicit);
  }
  auto host_port = parse_host_port(authority, https ? 443 : 80);
  if (!host_port) return fault(NetworkPolicyFault::HostNotExplicit);
  if (!https && !is_loopback_literal_host(host_port->host)) return fault(NetworkPolicyFault::SchemeNotAllowed);
  // The pattern must read as a URL the fetch accepts once its wildcards stand for ordinary characters.
  std::string as_url(url_pattern);
  // "/a*" is checked as "/ax". A wildcard inside a percent escape fails this way: "/%2*" turns
  // into "/%2x", which is no valid escape.
  std::ranges::replace(as_url, '*', 'x');
  if (!check_macro_fetch_url(as_url)) return fault(NetworkPolicyFault::PatternNotUrl);
  static constexpr std::string_view kMethods[] = {"GET", "HEAD", "POST", "PUT", "PATCH", "DELETE"};
  if (methods.empty()) return fault(NetworkPolicyFault::MethodNotAllowed);
  for (const std::string& method : methods) {
    // The comparison is exact, so "get" is refused.
    if (std::ranges::find(kMethods, method) == std::end(kMethods)) return fault(NetworkPolicyFault::MethodNotAllowed);
  }
  return {};
}

bool is_loopback_literal_host(std::string_view host) {
  auto literal = ResolvedAddress::from_literal(std::string(host));
  return literal && is_loopback_address(*literal);
}

}  // namespace rararodar
