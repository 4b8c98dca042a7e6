#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace rararodar {

bool is_valid_utf8(std::string_view text);

// UTF-8 to UTF-16; invalid UTF-8 is refused.
[[nodiscard]] std::expected<std::u16string, std::string> utf8_to_utf16(std::string_view text);
// UTF-16 to UTF-8; an unpaired surrogate is refused.
[[nodiscard]] std::expected<std::string, std::string> utf16_to_utf8(std::u16string_view text);
// UTF-16 to UTF-8 with each unpaired surrogate replaced by U+FFFD.
std::string utf16_to_utf8_lossy(std::u16string_view text);

// Number of UTF-16 code units the UTF-8 text takes (the text must be valid UTF-8).
size_t utf16_length_of_utf8(std::string_view text);
// Number of Unicode scalar values in valid UTF-8.
size_t count_code_points(std::string_view text);

// Decodes one scalar value at `offset`; nothing when the bytes there are not valid UTF-8.
struct DecodedChar {
  char32_t code_point;
  size_t length;
};
[[nodiscard]] std::expected<DecodedChar, std::string> decode_utf8_at(std::string_view text, size_t offset);
void append_utf8(std::string& out, char32_t code_point);

}  // namespace rararodar
