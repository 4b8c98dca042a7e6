#pragma once

#include <sys/socket.h>

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rararodar {

// One address of a host, without a port. An IPv4 address uses the first 4 bytes; the rest take no part in
// comparisons, so two values built differently still compare equal.
struct ResolvedAddress {
  enum class Family : uint8_t { IPv4 = 0, IPv6 = 1 };

  Family family = Family::IPv4;
  std::array<uint8_t, 16> bytes{};  // network byte order

  static ResolvedAddress ipv4(std::array<uint8_t, 4> address);
  static ResolvedAddress ipv6(std::array<uint8_t, 16> address);
  // Dotted IPv4 or textual IPv6 (no brackets); nothing for anything else.
  static std::optional<ResolvedAddress> from_literal(const std::string& text);

  std::span<const uint8_t> address_bytes() const { return {bytes.data(), family == Family::IPv4 ? 4u : 16u}; }
  std::string to_string() const;

  friend bool operator==(const ResolvedAddress& a, const ResolvedAddress& b);
  // IPv4 before IPv6, then by address bytes.
  friend std::strong_ordering operator<=>(const ResolvedAddress& a, const ResolvedAddress& b);
};

// A socket address for `address` and `port`, and its length.
struct SocketAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;
  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};
SocketAddress to_socket_address(const ResolvedAddress& address, uint16_t port);
// The address part of an AF_INET or AF_INET6 socket address; nothing for other families or short lengths.
std::optional<ResolvedAddress> from_socket_address(const sockaddr* address, socklen_t length);

bool contains_address(std::span<const ResolvedAddress> addresses, const ResolvedAddress& address);

}  // namespace rararodar
