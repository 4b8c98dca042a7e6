#include "resident/resident_request.h"

#include "common/ascii.h"
#include "common/hex.h"
#include "common/json.h"
#include "common/random.h"
#include "resident/flat_json_record.h"

#include <algorithm>
#include <array>

namespace rararodar {

std::optional<std::string> new_pipe_token() {
  std::array<std::byte, 16> bytes{};
  if (!fill_random(bytes)) return std::nullopt;
  return hex_encode_lower(bytes);
}

std::optional<std::string> write_resident_request(const ResidentRequest& request) {
  nlohmann::ordered_json record;
  record["version"] = request.version;
  record["action"] = request.action;
  record["nonce"] = request.nonce;
  record["owner_process_id"] = request.owner_process_id;
  record["owner_started_utc_ticks"] = request.owner_started_utc_ticks;
  std::string bytes = write_json_compact(record);
  if (bytes.size() > kResidentRequestMaxBytes) return std::nullopt;
  return bytes;
}

std::optional<ResidentRequest> parse_resident_request(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > kResidentRequestMaxBytes) return std::nullopt;
  auto record = read_flat_json_record(bytes, kResidentRequestMaxBytes,
                                      {"version", "action", "nonce", "owner_process_id", "owner_started_utc_ticks"});
  if (!record) return std::nullopt;
  const auto& o = *record;
  auto version = json_unsigned(o["version"], UINT8_MAX);
  auto pid = json_unsigned(o["owner_process_id"], UINT32_MAX);
  auto ticks = json_unsigned(o["owner_started_utc_ticks"]);
  const auto& action = o["action"];
  const auto& nonce = o["nonce"];
  if (!version || !pid || !ticks || !action.is_string() || !nonce.is_string()) return std::nullopt;
  ResidentRequest request{static_cast<uint8_t>(*version), action.get<std::string>(), nonce.get<std::string>(),
                          static_cast<uint32_t>(*pid), *ticks};
  if (request.version != 1 || request.action != "show") return std::nullopt;
  if (request.nonce.size() < 32 || request.nonce.size() > 64 || !std::ranges::all_of(request.nonce, is_hex_digit)) {
    return std::nullopt;
  }
  if (request.owner_process_id == 0 || request.owner_started_utc_ticks == 0) return std::nullopt;
  return request;
}

}  // namespace rararodar
