#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

enum class Base64Error {
  InvalidLength,   // not a multiple of four characters
  InvalidSymbol,   // a character outside the standard alphabet, or padding in the middle
  InvalidPadding,  // wrong amount of padding
  TrailingBits,    // the last symbol carries bits that are not zero (not the canonical form)
};

// RFC 4648 standard alphabet with "=" padding.
std::string base64_encode(std::span<const std::byte> bytes);
std::string base64_encode(std::string_view bytes);

// Strict: padding required, no white space, canonical trailing bits.
[[nodiscard]] std::expected<std::vector<std::byte>, Base64Error> base64_decode(std::string_view text);

const char* describe(Base64Error error);

}  // namespace rararodar
