#pragma once

#include "macro/channel/broker_packet.h"
#include "macro/channel/macro_error_code.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace rararodar {

// "sha256:" and 64 lower-case hex digits of the bytes' SHA-256.
[[nodiscard]] std::string sha256_text(std::string_view bytes);
// Exactly "sha256:" and 64 hex digits of either case.
[[nodiscard]] bool is_sha256_text(std::string_view text);

// The one security policy each launch kind is built and accepted with.
[[nodiscard]] ProcessSecurityPolicy security_policy_for(LaunchKind kind);
[[nodiscard]] Capability capability_of(LaunchKind kind);

// Digest of a launch kind and a process request, over a length-prefixed binary form; what approvals and
// the broker compare.
[[nodiscard]] std::expected<std::string, MacroErrorCode> canonical_request_digest(LaunchKind kind,
                                                                                  const ProcessRequest& request);

// Binds a request digest to both processes, the per-launch challenge and the expiry.
[[nodiscard]] std::optional<std::string> compute_binding_digest(const PeerIdentity& client,
                                                                const PeerIdentity& broker,
                                                                std::span<const std::byte, 32> challenge,
                                                                std::string_view request_digest, uint64_t expiry);

// The broker's check of a request's frame; true when accepted.
[[nodiscard]] bool verify_authenticated_request_frame(const AuthenticatedRequestFrame& frame,
                                                      const PeerIdentity& expected_client,
                                                      const PeerIdentity& expected_broker,
                                                      std::span<const std::byte, 32> expected_challenge,
                                                      std::string_view expected_request_digest, uint64_t now_ms);

// 64 hex digits of either case to 32 bytes, refusing all zero.
[[nodiscard]] std::optional<Bytes32> decode_challenge_hex(std::string_view text);

// Whether a text holds a zero byte.
[[nodiscard]] inline bool contains_nul_byte(std::string_view text) {
  return text.find('\0') != std::string_view::npos;
}

}  // namespace rararodar
