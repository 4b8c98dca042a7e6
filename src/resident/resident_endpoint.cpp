#include "resident/resident_endpoint.h"

#include "common/ascii.h"
#include "common/digest.h"
#include "common/hex.h"
#include "common/json_writing.h"
#include "resident/flat_json_record.h"

#include <algorithm>

namespace rararodar {

namespace {

bool all_hex(std::string_view text) { return std::ranges::all_of(text, is_hex_digit); }

}  // namespace

std::string user_identity_hash(std::string_view user) { return hex_encode_upper(sha256(user)); }

std::string executable_path_identity(const ProcessIdentity& identity) {
  return hex_encode_upper(identity.image_path_sha256);
}

std::string executable_identity_text(const ProcessIdentity& identity) {
  return executable_path_identity(identity) + ":" + hex_encode_upper(identity.image_sha256);
}

Endpoint new_resident_endpoint(std::string pipe_name, const ProcessIdentity& self) {
  return Endpoint{1,
                  std::move(pipe_name),
                  self.process_id,
                  self.creation_time_100ns,
                  self.session_id,
                  user_identity_hash(self.user_sid),
                  executable_identity_text(self)};
}

namespace {

// The one field table of the endpoint file, for writing (a const record) and reading alike.
constexpr auto map_endpoint = [](auto& map, auto& endpoint) {
  map.field("version", endpoint.version)
      .field("pipe_name", endpoint.pipe_name)
      .field("owner_process_id", endpoint.owner_process_id)
      .field("owner_started_utc_ticks", endpoint.owner_started_utc_ticks)
      .field("owner_session_id", endpoint.owner_session_id)
      .field("owner_user_identity", endpoint.owner_user_identity)
      .field("owner_executable_identity", endpoint.owner_executable_identity);
};

}  // namespace

std::string write_resident_endpoint(const Endpoint& endpoint) { return write_mapped_record(endpoint, map_endpoint); }

std::optional<Endpoint> parse_resident_endpoint(std::string_view bytes) {
  if (bytes.size() > kResidentEndpointMaxBytes) return std::nullopt;
  return read_flat_record<Endpoint>(bytes, "ResidentEndpoint", map_endpoint);
}

bool is_valid_resident_endpoint(const Endpoint& endpoint) {
  const std::string_view pipe = endpoint.pipe_name;
  if (pipe.size() != kResidentPipePrefix.size() + 32 || !pipe.starts_with(kResidentPipePrefix) ||
      !all_hex(pipe.substr(kResidentPipePrefix.size()))) {
    return false;
  }
  if (endpoint.version != 1 || endpoint.owner_process_id == 0 || endpoint.owner_started_utc_ticks == 0) return false;
  if (endpoint.owner_user_identity.size() != 64 || !all_hex(endpoint.owner_user_identity)) return false;
  const std::string_view executable = endpoint.owner_executable_identity;
  return executable.size() == 129 && executable[64] == ':' && all_hex(executable.substr(0, 64)) &&
         all_hex(executable.substr(65));
}

bool endpoint_matches_identity(const Endpoint& endpoint, const ProcessIdentity& identity) {
  return endpoint.version == 1 && endpoint.owner_process_id == identity.process_id &&
         endpoint.owner_started_utc_ticks == identity.creation_time_100ns &&
         endpoint.owner_session_id == identity.session_id &&
         endpoint.owner_user_identity == user_identity_hash(identity.user_sid) &&
         endpoint.owner_executable_identity == executable_identity_text(identity);
}

}  // namespace rararodar
