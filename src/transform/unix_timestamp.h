#pragma once

#include "transform/text_result.h"

#include <cstdint>
#include <string_view>

namespace rararodar {

// Largest value read as seconds; anything above it is milliseconds.
inline constexpr int64_t kLargestUnixSeconds = 30'000'000'000;

// An integer gives the local date and time "YYYY-MM-DD HH:MM:SS" at the fixed offset (seconds east of UTC);
// an RFC 3339 date and time with offset gives its seconds and milliseconds since 1970 on two lines.
// Errors: "invalid_local_offset", "timestamp_out_of_range", "invalid_datetime".
[[nodiscard]] TextResult convert_unix_timestamp(std::string_view text, int64_t local_offset_seconds);

}  // namespace rararodar
