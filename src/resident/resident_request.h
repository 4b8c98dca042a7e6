#pragma once

// What a later start asks of the owning instance over the channel, and the random token that names a
// channel and proves that a request belongs to the connection it arrives on.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rararodar {

inline constexpr size_t kResidentRequestMaxBytes = 512;

struct ResidentRequest {
  uint8_t version = 1;
  std::string action = "show";
  std::string nonce;
  uint32_t owner_process_id = 0;
  uint64_t owner_started_utc_ticks = 0;
  bool operator==(const ResidentRequest&) const = default;
};

// 32 lower-case hex digits from the kernel's generator.
[[nodiscard]] std::optional<std::string> new_pipe_token();

// Nothing when the JSON would exceed 512 bytes.
[[nodiscard]] std::optional<std::string> write_resident_request(const ResidentRequest& request);
// 1 to 512 bytes, exactly the five keys, version 1, action "show", a nonce of 32 to 64 hex digits,
// non-zero owner id and start.
[[nodiscard]] std::optional<ResidentRequest> parse_resident_request(std::string_view bytes);

}  // namespace rararodar
