#pragma once

// The record the owning instance publishes so a later start can find and verify it: the channel name
// and the identity of the owner process.

#include "platform/peer_identity.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rararodar {

inline constexpr std::string_view kResidentPipePrefix = "\\\\.\\pipe\\Rararodar.Native.";
inline constexpr std::string_view kResidentEndpointFileName = "resident-endpoint.json";
inline constexpr size_t kResidentEndpointMaxBytes = 4096;

struct Endpoint {
  uint8_t version = 1;
  std::string pipe_name;
  uint32_t owner_process_id = 0;
  uint64_t owner_started_utc_ticks = 0;
  uint32_t owner_session_id = 0;
  std::string owner_user_identity;        // 64 upper-case hex digits
  std::string owner_executable_identity;  // path digest ":" content digest, upper-case hex
  bool operator==(const Endpoint&) const = default;
};

// SHA-256 of the user text, upper-case hex.
[[nodiscard]] std::string user_identity_hash(std::string_view user);
[[nodiscard]] std::string executable_path_identity(const ProcessIdentity& identity);
[[nodiscard]] std::string executable_identity_text(const ProcessIdentity& identity);

[[nodiscard]] Endpoint new_resident_endpoint(std::string pipe_name, const ProcessIdentity& self);
[[nodiscard]] std::string write_resident_endpoint(const Endpoint& endpoint);
// Exactly the seven keys, each once, numbers within their types, nothing after the object.
[[nodiscard]] std::optional<Endpoint> parse_resident_endpoint(std::string_view bytes);

// The format check of a record read from a file.
[[nodiscard]] bool is_valid_resident_endpoint(const Endpoint& endpoint);
// The record names exactly this process: id, start, session, user and executable, byte for byte.
[[nodiscard]] bool endpoint_matches_identity(const Endpoint& endpoint, const ProcessIdentity& identity);

}  // namespace rararodar
