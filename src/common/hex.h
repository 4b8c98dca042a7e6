#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

// Lower-case hex, two digits per byte.
std::string hex_encode_lower(std::span<const std::byte> bytes);
std::string hex_encode_lower(std::string_view bytes);
std::string hex_encode_upper(std::span<const std::byte> bytes);

// Accepts upper- and lower-case digits; nothing when the length is odd or a digit is not hex.
std::optional<std::vector<std::byte>> hex_decode(std::string_view text);

}  // namespace rararodar
