#pragma once

#include "net/network_error.h"
#include "net/resolved_address.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

// Where a macro's fetch may go: a URL rule decided from the text alone, and an address rule applied to
// what the host resolved to (see net/address_policy.h for the ranges).

struct MacroFetchTarget {
  std::string host;            // ASCII lower case; an IPv6 literal without brackets
  std::string path_and_query;  // begins with "/"; the path normalised (request_path.h), the query as written
  std::string scheme;          // "http" or "https"
  uint16_t port = 0;
  bool operator==(const MacroFetchTarget&) const = default;
};

inline constexpr size_t kMaxFetchUrlBytes = 32768;
// Why a fetch may not contact the addresses its host resolved to.
enum class FetchAddressError : uint8_t { Refused = 2 };

// Nothing when the URL may not be fetched: not 1 to 32768 printable ASCII bytes, a fragment, a scheme other
// than lower-case http or https, user information, a host and port `parse_host_port` refuses, or a path
// `normalise_request_path` refuses. The allow-list matches, and the fetch sends, the normalised path.
[[nodiscard]] std::optional<MacroFetchTarget> check_macro_fetch_url(std::string_view url);

// The URL of a target as text, which `check_macro_fetch_url` reads back as the same target.
[[nodiscard]] std::string macro_fetch_url_text(const MacroFetchTarget& target);

struct HostPort {
  std::string host;
  uint16_t port = 0;
};
// The authority's host (lower case, an IPv6 literal unbracketed) and port (the default when none is written).
[[nodiscard]] std::optional<HostPort> parse_host_port(std::string_view authority, uint16_t default_port);

// Refused unless every address may be contacted in the mode.
[[nodiscard]] std::expected<void, FetchAddressError> check_fetch_address_set(bool loopback_only,
                                                                            std::span<const ResolvedAddress> addresses);

// The distinct addresses in list order; Refused when fewer than 1 or more than 16 remain.
[[nodiscard]] std::expected<std::vector<ResolvedAddress>, FetchAddressError> collect_fetch_addresses(
    std::span<const ResolvedAddress> addresses);

// Why an allowed-destination entry cannot be kept; the first fault found.
enum class NetworkPolicyFault : uint8_t {
  MissingPattern,   // empty, blank or a bare "*"
  SchemeNotAllowed, // not https, or http to a host other than a loopback address
  UserInfo,         // credentials before the host
  HostNotExplicit,  // no host, a wildcard in it, or a host and port the fetch would refuse
  PatternNotUrl,    // anything else the fetch's URL rule refuses (spaces, controls, fragments, non-ASCII)
  MethodNotAllowed, // no method, or one outside GET, HEAD, POST, PUT, PATCH, DELETE
};

// The rules for an allowed-destination entry of the settings: checked when an entry is saved, and again by
// anything that lets an entry decide a request. "*" may stand in the path, never in the host.
[[nodiscard]] std::expected<void, NetworkPolicyFault> check_network_policy_entry(
    std::string_view url_pattern, std::span<const std::string> methods);

// The host literal the loopback-only mode is meant for: an IPv4 literal of 127.0.0.0/8, or ::1.
[[nodiscard]] bool is_loopback_literal_host(std::string_view host);

}  // namespace rararodar
