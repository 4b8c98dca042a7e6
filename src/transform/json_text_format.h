#pragma once

#include "transform/text_result.h"

#include <optional>
#include <string>
#include <string_view>

namespace rararodar {

// Most nested arrays and objects a formatted document may have.
inline constexpr size_t kMaxJsonFormatDepth = 127;

// Pretty form of a trimmed JSON object or array: two-space indentation, keys in byte order, the last of
// duplicate keys kept, shortest round-trip numbers. Fails with "invalid_json".
[[nodiscard]] TextResult format_json_text(std::string_view text);
// True when `format_json_text` would accept the text.
bool is_json_text(std::string_view text);
// Pretty form of exactly one JSON value of any kind (no trimming), or nothing when it is not JSON.
std::optional<std::string> format_any_json_value(std::string_view text);

}  // namespace rararodar
