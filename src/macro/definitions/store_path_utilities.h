#pragma once

#include "common/digest.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace rararodar {

// Replaces the approval store only when its bytes still hash to `base_digest` (an absent file counts as
// empty). 255 written, 1 read or write failure, 3 changed since loaded, 4 current file too large.
inline constexpr uint8_t store_replaced = 255;
inline constexpr uint8_t store_io_failure = 1;
inline constexpr uint8_t store_conflict = 3;
inline constexpr uint8_t store_too_large = 4;
uint8_t replace_store_if_unchanged(const std::filesystem::path& store_path, const Sha256Digest& base_digest,
                                   std::string_view new_content);

// 32 hex digits of either case, not all zero.
std::optional<std::array<std::byte, 16>> decode_hex128(std::string_view text);
std::optional<std::array<std::byte, 16>> parse_optional_hex128(const std::optional<std::string>& text);

// Byte order after mapping a-z to A-Z: the order of the restricted process's environment block.
bool ascii_uppercase_less(std::string_view a, std::string_view b);

bool has_parent_component(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace rararodar
