/*
 * Converts bytes to hex digits and back, high half of the byte first. The two letter cases share
 * one encoder and differ in the digit table they pass.
 */
#include "common/hex.h"

#include "common/ascii.h"

namespace rararodar {
namespace {

std::string hex_encode_with(std::span<const std::byte> bytes, const char* digits) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::byte b : bytes) {
    auto v = std::to_integer<unsigned>(b);
    out.push_back(digits[v >> 4]);
    out.push_back(digits[v & 0xF]);
  }
  return out;
}

}  // namespace

std::string hex_encode_lower(std::span<const std::byte> bytes) { return hex_encode_with(bytes, "0123456789abcdef"); }

std::string hex_encode_upper(std::span<const std::byte> bytes) { return hex_encode_with(bytes, "0123456789ABCDEF"); }

std::string hex_encode_lower(std::string_view bytes) {
  return hex_encode_lower(std::as_bytes(std::span(bytes.data(), bytes.size())));
}

std::optional<std::vector<std::byte>> hex_decode(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<std::byte> out;
  out.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    int hi = hex_digit_value(text[i]);
    int lo = hex_digit_value(text[i + 1]);
    // A negative value marks a character that is no hex digit; one such character discards the
    // whole result. "4f" gives 4 << 4 | 15 = 79.
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<std::byte>(hi << 4 | lo));
  }
  return out;
}

}  // namespace rararodar
