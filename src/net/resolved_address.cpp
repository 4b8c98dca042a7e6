/*
 * Converts host addresses between literal text, a family-tagged byte form and the system's socket
 * address structures, and compares them. The byte form is the hub of these conversions, and a port
 * exists only in the socket form. Equality and ordering both look at the family and then at
 * address_bytes, so they agree with each other.
 */
#include "net/resolved_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>

namespace rararodar {

ResolvedAddress ResolvedAddress::ipv4(std::array<uint8_t, 4> address) {
  ResolvedAddress result;
  result.family = Family::IPv4;
  // Fills the first 4 bytes; the other 12 keep their initial zeros.
  std::copy(address.begin(), address.end(), result.bytes.begin());
  return result;
}

ResolvedAddress ResolvedAddress::ipv6(std::array<uint8_t, 16> address) {
  ResolvedAddress result;
  result.family = Family::IPv6;
  result.bytes = address;
  return result;
}

std::optional<ResolvedAddress> ResolvedAddress::from_literal(const std::string& text) {
  std::array<uint8_t, 16> buffer{};
  if (inet_pton(AF_INET, text.c_str(), buffer.data()) == 1) return ipv4({buffer[0], buffer[1], buffer[2], buffer[3]});
  if (inet_pton(AF_INET6, text.c_str(), buffer.data()) == 1) return ipv6(buffer);
  return std::nullopt;
}

std::string ResolvedAddress::to_string() const {
  // Large enough for the longest IPv6 text with its terminator, so neither family runs out of
  // room.
  char text[INET6_ADDRSTRLEN] = {};
  inet_ntop(family == Family::IPv4 ? AF_INET : AF_INET6, bytes.data(), text, sizeof text);
  return text;
}

// The family counts, so an IPv4 address differs from its IPv4-mapped IPv6 form.
bool operator==(const ResolvedAddress& a, const ResolvedAddress& b) {
  return a.family == b.family && std::ranges::equal(a.address_bytes(), b.address_bytes());
}

std::strong_ordering operator<=>(const ResolvedAddress& a, const ResolvedAddress& b) {
  if (auto order = a.family <=> b.family; order != 0) return order;
  return std::lexicographical_compare_three_way(a.address_bytes().begin(), a.address_bytes().end(),
                                                b.address_bytes().begin(), b.address_bytes().end());
}

SocketAddress to_socket_address(const ResolvedAddress& address, uint16_t port) {
  SocketAddress result;
  if (address.family == ResolvedAddress::Family::IPv4) {
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    // Only the port needs conversion; the address bytes are already in network order.
    v4.sin_port = htons(port);
    std::memcpy(&v4.sin_addr, address.bytes.data(), 4);
    std::memcpy(&result.storage, &v4, sizeof v4);
    // The length is that of the family's own structure, not of the larger storage around it.
    result.length = sizeof v4;
  } else {
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(port);
    std::memcpy(&v6.sin6_addr, address.bytes.data(), 16);
    std::memcpy(&result.storage, &v6, sizeof v6);
    result.length = sizeof v6;
  }
  return result;
}

std::optional<ResolvedAddress> from_socket_address(const sockaddr* address, socklen_t length) {
  if (address == nullptr) return std::nullopt;
  // The length must cover the whole structure before it is copied out; the copy also avoids
  // relying on the pointer's alignment.
  if (address->sa_family == AF_INET && length >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
    sockaddr_in v4;
    std::memcpy(&v4, address, sizeof v4);
    std::array<uint8_t, 4> bytes;
    std::memcpy(bytes.data(), &v4.sin_addr, 4);
    return ResolvedAddress::ipv4(bytes);
  }
  // Port, flow label and scope id are dropped; only the 16 address bytes are kept.
  if (address->sa_family == AF_INET6 && length >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
    sockaddr_in6 v6;
    std::memcpy(&v6, address, sizeof v6);
    std::array<uint8_t, 16> bytes;
    std::memcpy(bytes.data(), &v6.sin6_addr, 16);
    return ResolvedAddress::ipv6(bytes);
  }
  return std::nullopt;
}

bool contains_address(std::span<const ResolvedAddress> addresses, const ResolvedAddress& address) {
  return std::ranges::find(addresses, address) != addresses.end();
}

}  // namespace rararodar
