/*
 * Feeds an item's name, original and optional result into one running SHA-256 and returns the
 * digest as hex. Every part goes through the small helpers at the top, which fix the byte order of
 * numbers and put a length or a presence byte before optional or variable data, so two different
 * items do not run together into the same byte stream. The order of the updates is part of the
 * hash: moving, adding or dropping one changes the result for all items.
 */
#include "store/content_hash.h"

#include "common/hex.h"
#include "common/utf.h"

#include <cstdint>
#include <span>

namespace rararodar {
namespace {

// Hashed ahead of the item itself, so equal items hashed under another tag get another hash.
constexpr std::string_view kHashTag = "rararodar-history-content-v2";

// Shifts the value out byte by byte, so the hash does not depend on the machine's byte order: a
// uint32_t 0x0102 is fed as 02 01 00 00.
template <typename Unsigned>
void hash_little_endian(Sha256Hasher& hasher, Unsigned value) {
  char bytes[sizeof(Unsigned)];
  for (size_t i = 0; i < sizeof(Unsigned); ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  hasher.update(std::string_view(bytes, sizeof(Unsigned)));
}

void hash_byte(Sha256Hasher& hasher, uint8_t value) { hash_little_endian(hasher, value); }

std::string_view as_text(std::span<const std::byte> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

uint32_t clipboard_presence_bits(const ClipboardData& data) {
  auto kinds = clipboard_data_kinds(data);
  // Text together with HTML gives 1 + 2 = 3; no content of these kinds gives 0.
  return (kinds.text ? 1u : 0u) | (kinds.html ? 2u : 0u) | (kinds.image ? 4u : 0u) | (kinds.file_paths ? 8u : 0u);
}

// The length keeps neighbouring fields apart: without it "ab" then "c" would hash like "a" then
// "bc".
void hash_length_prefixed(Sha256Hasher& hasher, std::string_view bytes) {
  hash_little_endian<uint64_t>(hasher, bytes.size());
  hasher.update(bytes);
}

void hash_clipboard_data(Sha256Hasher& hasher, std::string_view label, const ClipboardData& data) {
  hash_length_prefixed(hasher, label);
  hash_byte(hasher, static_cast<uint8_t>(clipboard_presence_bits(data)));

  // The presence byte tells absent from empty: no text feeds a single 0, an empty text feeds 1 and
  // then a length of 0.
  if (data.text()) {
    hash_byte(hasher, 1);
    hash_length_prefixed(hasher, *data.text());
  } else {
    hash_byte(hasher, 0);
  }

  if (data.html()) {
    hash_byte(hasher, 1);
    hash_length_prefixed(hasher, data.html()->document());
  } else {
    hash_byte(hasher, 0);
  }

  if (const auto& image = data.image()) {
    hash_byte(hasher, 1);
    hash_little_endian<uint32_t>(hasher, image->width());
    hash_little_endian<uint32_t>(hasher, image->height());
    hash_little_endian<uint32_t>(hasher, image->stride());
    hash_length_prefixed(hasher, image->format());
    hash_length_prefixed(hasher, as_text(image->pixels()));
  } else {
    hash_byte(hasher, 0);
  }

  hash_little_endian<uint64_t>(hasher, data.file_paths().size());
  for (const auto& path : data.file_paths()) {
    // The length counts UTF-16 units, not bytes of the UTF-8 path: "é" counts as 1, though it
    // takes two bytes in UTF-8.
    auto units = utf8_to_utf16(path).value_or(std::u16string());
    hash_little_endian<uint64_t>(hasher, units.size());
    for (char16_t unit : units) hash_little_endian<uint16_t>(hasher, static_cast<uint16_t>(unit));
  }

  hash_little_endian<uint64_t>(hasher, data.unknown_formats().size());
  for (const auto& format : data.unknown_formats()) {
    hash_little_endian<uint32_t>(hasher, format.format_id);
    if (format.name) {
      hash_byte(hasher, 1);
      hash_length_prefixed(hasher, *format.name);
    } else {
      hash_byte(hasher, 0);
    }
    if (format.estimated_bytes) {
      hash_byte(hasher, 1);
      hash_little_endian<uint64_t>(hasher, *format.estimated_bytes);
    } else {
      hash_byte(hasher, 0);
    }
  }
}

std::string compute_content_hash(std::string_view transformation_name, const ClipboardData& original,
                                 const ClipboardData* result) {
  Sha256Hasher hasher;
  hash_length_prefixed(hasher, kHashTag);
  hash_length_prefixed(hasher, transformation_name);
  hash_clipboard_data(hasher, "original", original);
  // The two labels differ, so an item without a result never hashes like one whose result is
  // empty.
  if (result != nullptr) {
    hash_clipboard_data(hasher, "result-present", *result);
  } else {
    hash_length_prefixed(hasher, "result-absent");
  }
  auto digest = hasher.finish();
  return hex_encode_lower(std::span<const std::byte>(digest));
}

}  // namespace rararodar
