/*
 * Reads and writes 16- and 32-bit integers with the lowest byte first, whatever the byte order of
 * the machine, because it works by shifts and not by copying memory. Two templates do the work for
 * both char and std::byte buffers, and the named functions fix the width. The append functions
 * grow the buffer first and then use the overwriting ones.
 */
#pragma once

// Little-endian fields of binary formats (bitmap headers, DROPFILES, UTF-16LE text). Reads do not check
// bounds: the caller has checked the length first.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {
namespace endian_detail {

template <typename Byte>
constexpr std::uint32_t read_le(const Byte* bytes, std::size_t count) {
  // The cast to uint8_t matters for char, which may be signed: 0xFF would otherwise widen to
  // 0xFFFFFFFF and spoil the higher bytes. The bytes 34 12 (hex) give 0x34 | 0x12 << 8 = 0x1234. A
  // count above 4 would shift past the 32-bit value.
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < count; ++i) value |= std::uint32_t{static_cast<std::uint8_t>(bytes[i])} << (8 * i);
  return value;
}

template <typename Byte>
constexpr void write_le(Byte* out, std::uint32_t value, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<Byte>((value >> (8 * i)) & 0xFF);
}

}  // namespace endian_detail

// Needs offset + 2 <= bytes.size(); the 32-bit reads need offset + 4.
inline std::uint16_t read_le16(std::span<const std::byte> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(endian_detail::read_le(bytes.data() + offset, 2));
}
inline std::uint16_t read_le16(std::string_view bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(endian_detail::read_le(bytes.data() + offset, 2));
}
inline std::uint32_t read_le32(std::span<const std::byte> bytes, std::size_t offset) {
  return endian_detail::read_le(bytes.data() + offset, 4);
}
inline std::uint32_t read_le32(std::string_view bytes, std::size_t offset) {
  return endian_detail::read_le(bytes.data() + offset, 4);
}

// Writes over bytes that already exist.
inline void write_le16(std::span<std::byte> out, std::size_t offset, std::uint16_t value) {
  endian_detail::write_le(out.data() + offset, value, 2);
}
inline void write_le16(std::span<char> out, std::size_t offset, std::uint16_t value) {
  endian_detail::write_le(out.data() + offset, value, 2);
}
inline void write_le32(std::span<std::byte> out, std::size_t offset, std::uint32_t value) {
  endian_detail::write_le(out.data() + offset, value, 4);
}
inline void write_le32(std::span<char> out, std::size_t offset, std::uint32_t value) {
  endian_detail::write_le(out.data() + offset, value, 4);
}

// The resize makes the four bytes exist, as the write does not grow the buffer.
inline void append_le32(std::vector<std::byte>& out, std::uint32_t value) {
  out.resize(out.size() + 4);
  write_le32(out, out.size() - 4, value);
}
inline void append_le32(std::string& out, std::uint32_t value) {
  out.resize(out.size() + 4);
  write_le32(out, out.size() - 4, value);
}

}  // namespace rararodar
