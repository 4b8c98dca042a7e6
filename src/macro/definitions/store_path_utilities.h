#pragma once

#include "common/digest.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace rararodar {

// Why the approval store was not replaced; the values are the approval store's own error codes.
enum class StoreReplaceError : uint8_t {
  IoFailure = 1,  // the store cannot be read or written
  Conflict = 3,   // its bytes changed since they were loaded
  TooLarge = 4,   // the current file is over the store's size
};

// Replaces the approval store only when its bytes still hash to `base_digest` (an absent file counts as
// empty).
[[nodiscard]] std::expected<void, StoreReplaceError> replace_store_if_unchanged(
    const std::filesystem::path& store_path, const Sha256Digest& base_digest, std::string_view new_content);

// 32 hex digits of either case, not all zero.
std::optional<std::array<std::byte, 16>> decode_hex128(std::string_view text);
std::optional<std::array<std::byte, 16>> parse_optional_hex128(const std::optional<std::string>& text);

// Byte order after mapping a-z to A-Z: the order of the restricted process's environment block.
bool ascii_uppercase_less(std::string_view a, std::string_view b);

bool has_parent_component(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace rararodar
