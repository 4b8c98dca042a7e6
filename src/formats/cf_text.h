#pragma once

// Text in the clipboard's byte forms: CF_UNICODETEXT (little-endian UTF-16 ending in a NUL unit) and CF_TEXT
// (a NUL-terminated multibyte string in the system code page, which is UTF-8 on this system).

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

enum class ClipboardTextDecodeError : std::uint8_t {
  BadLength,        // fewer than 2 bytes or an odd length (UTF-16)
  NoTerminator,     // no NUL inside the block
  EmptyAnsiText,    // CF_TEXT whose first byte is NUL
  BytesAfterNul,    // CF_TEXT with something but NUL after the terminator
  InvalidEncoding,  // unpaired surrogate, or bytes that are not valid in the code page
};

// The text up to the first NUL unit, which must exist; units after it are ignored. May be empty.
[[nodiscard]] std::expected<std::string, ClipboardTextDecodeError> decode_unicode_text(
    std::span<const std::byte> bytes);
// The text up to the first NUL byte, which must exist, not come first and be followed only by NUL bytes.
[[nodiscard]] std::expected<std::string, ClipboardTextDecodeError> decode_ansi_text(std::span<const std::byte> bytes);

enum class ClipboardTextEncodeError : std::uint8_t { Empty, ContainsNul, InvalidUtf8 };

// Little-endian UTF-16 followed by one NUL unit.
[[nodiscard]] std::expected<std::vector<std::byte>, ClipboardTextEncodeError> encode_unicode_text(
    std::string_view text);

// Little-endian UTF-16 units of a block (an odd last byte is dropped).
std::u16string utf16_units_from_bytes(std::span<const std::byte> bytes);
std::u16string utf16_units_from_bytes(std::string_view bytes);
void append_utf16_units(std::vector<std::byte>& out, std::u16string_view units);
void append_utf16_units(std::string& out, std::u16string_view units);

}  // namespace rararodar
