/*
 * Converts between UTF-8 strings and the clipboard's two text blocks, and between raw bytes and
 * UTF-16 units. The Unicode decoder and encoder are built on the unit helpers, which keep the byte
 * form little-endian whatever the host's byte order. Decoders need a terminator inside the block
 * and look for it before they check the encoding.
 */
#include "formats/cf_text.h"

#include "common/utf.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace rararodar {

std::u16string utf16_units_from_bytes(std::span<const std::byte> bytes) {
  std::u16string units(bytes.size() / 2, u'\0');
  // On a little-endian host the bytes already have the layout of the units. Elsewhere the loop
  // below assembles each one: bytes AC 20 become 0x20AC.
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(units.data(), bytes.data(), 2 * units.size());
    return units;
  }
  for (std::size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(std::to_integer<unsigned>(bytes[2 * i]) |
                                     (std::to_integer<unsigned>(bytes[2 * i + 1]) << 8));
  }
  return units;
}

std::u16string utf16_units_from_bytes(std::string_view bytes) {
  return utf16_units_from_bytes(std::as_bytes(std::span(bytes.data(), bytes.size())));
}

// Splitting with mask and shift gives the low byte first on any host, so no byte-order branch is
// needed.
void append_utf16_units(std::string& out, std::u16string_view units) {
  for (char16_t unit : units) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
  }
}

void append_utf16_units(std::vector<std::byte>& out, std::u16string_view units) {
  // The old size marks where the new bytes go, so existing content stays in front of them.
  const std::size_t start = out.size();
  out.resize(start + 2 * units.size());
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out.data() + start, units.data(), 2 * units.size());
    return;
  }
  for (std::size_t i = 0; i < units.size(); ++i) {
    out[start + 2 * i] = static_cast<std::byte>(units[i] & 0xFF);
    out[start + 2 * i + 1] = static_cast<std::byte>(units[i] >> 8);
  }
}

std::expected<std::string, ClipboardTextDecodeError> decode_unicode_text(std::span<const std::byte> bytes) {
  if (bytes.size() < 2 || bytes.size() % 2 != 0) return std::unexpected(ClipboardTextDecodeError::BadLength);
  const std::u16string units = utf16_units_from_bytes(bytes);
  const std::size_t end = units.find(u'\0');
  if (end == std::u16string::npos) return std::unexpected(ClipboardTextDecodeError::NoTerminator);
  // Cutting at the NUL comes before the conversion, so malformed units after the terminator cannot
  // fail the text.
  auto text = utf16_to_utf8(std::u16string_view(units).substr(0, end));
  if (!text) return std::unexpected(ClipboardTextDecodeError::InvalidEncoding);
  return std::move(*text);
}

std::expected<std::string, ClipboardTextDecodeError> decode_ansi_text(std::span<const std::byte> bytes) {
  const auto nul = std::find(bytes.begin(), bytes.end(), std::byte{0});
  if (nul == bytes.end()) return std::unexpected(ClipboardTextDecodeError::NoTerminator);
  // Tested before the trailing bytes, so a block with NUL first reports EmptyAnsiText even when
  // other bytes follow. "ab" with two NULs gives "ab"; "ab", NUL, "c" gives BytesAfterNul.
  if (nul == bytes.begin()) return std::unexpected(ClipboardTextDecodeError::EmptyAnsiText);
  if (std::any_of(nul, bytes.end(), [](std::byte b) { return b != std::byte{0}; })) {
    return std::unexpected(ClipboardTextDecodeError::BytesAfterNul);
  }
  std::string text(reinterpret_cast<const char*>(bytes.data()), static_cast<std::size_t>(nul - bytes.begin()));
  if (!is_valid_utf8(text)) return std::unexpected(ClipboardTextDecodeError::InvalidEncoding);
  return text;
}

std::expected<std::vector<std::byte>, ClipboardTextEncodeError> encode_unicode_text(std::string_view text) {
  if (text.empty()) return std::unexpected(ClipboardTextEncodeError::Empty);
  // decode_unicode_text stops at the first NUL, so text containing one would come back shortened.
  if (text.find('\0') != std::string_view::npos) return std::unexpected(ClipboardTextEncodeError::ContainsNul);
  auto units = utf8_to_utf16(text);
  if (!units) return std::unexpected(ClipboardTextEncodeError::InvalidUtf8);
  std::vector<std::byte> bytes;
  bytes.reserve(2 * units->size() + 2);
  append_utf16_units(bytes, *units);
  // The two zero bytes form the terminating unit: "a" becomes 61 00 00 00.
  bytes.push_back(std::byte{0});
  bytes.push_back(std::byte{0});
  return bytes;
}

}  // namespace rararodar
