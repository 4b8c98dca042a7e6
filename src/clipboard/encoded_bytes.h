#pragma once

// Byte payloads in the program's JSON records: written as standard Base64 with padding, read as Base64 text
// or as an array of byte numbers.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rararodar {

nlohmann::json encoded_bytes_to_json(std::span<const std::byte> bytes);

// null gives nothing; a string is Base64-decoded; an array of integers 0 to 255 is the bytes themselves.
[[nodiscard]] std::expected<std::optional<std::vector<std::byte>>, std::string> encoded_bytes_from_json(
    const nlohmann::json& value);

}  // namespace rararodar
