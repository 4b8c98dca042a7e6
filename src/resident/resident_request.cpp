/*
 * Turns a show request into JSON and back through one shared field table, so that writer and
 * reader use the same keys, and makes the random tokens. Reading checks the size first, then the
 * record, then the field values; writing checks only the size.
 */
#include "resident/resident_request.h"

#include "common/ascii.h"
#include "common/hex.h"
#include "common/json_writing.h"
#include "common/random.h"
#include "resident/flat_json_record.h"

#include <algorithm>
#include <array>

namespace rararodar {

std::optional<std::string> new_pipe_token() {
  std::array<std::byte, 16> bytes{};
  if (!fill_random(bytes)) return std::nullopt;
  // 16 bytes give 32 digits, the shortest nonce that parse_resident_request accepts.
  return hex_encode_lower(bytes);
}

namespace {

// The one field table of a request, for writing (a const record) and reading alike.
constexpr auto map_request = [](auto& map, auto& request) {
  map.field("version", request.version)
      .field("action", request.action)
      .field("nonce", request.nonce)
      .field("owner_process_id", request.owner_process_id)
      .field("owner_started_utc_ticks", request.owner_started_utc_ticks);
};

}  // namespace

std::optional<std::string> write_resident_request(const ResidentRequest& request) {
  std::string bytes = write_mapped_record(request, map_request);
  if (bytes.size() > kResidentRequestMaxBytes) return std::nullopt;
  return bytes;
}

std::optional<ResidentRequest> parse_resident_request(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > kResidentRequestMaxBytes) return std::nullopt;
  auto read = read_flat_record<ResidentRequest>(bytes, "ResidentRequest", map_request);
  if (!read) return std::nullopt;
  ResidentRequest& request = *read;
  if (request.version != 1 || request.action != "show") return std::nullopt;
  if (request.nonce.size() < 32 || request.nonce.size() > 64 || !std::ranges::all_of(request.nonce, is_hex_digit)) {
    return std::nullopt;
  }
  // Zero is the default of both fields, so a request whose owner was never filled in is refused
  // here, though write_resident_request would write it.
  if (request.owner_process_id == 0 || request.owner_started_utc_ticks == 0) return std::nullopt;
  return request;
}

}  // namespace rararodar
