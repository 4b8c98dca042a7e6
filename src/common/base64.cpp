/*
 * Turns bytes into Base64 text and back. Encoding packs three bytes into a 24-bit number and cuts
 * it into four 6-bit symbols; decoding shifts symbols into an accumulator and takes a byte off
 * whenever eight bits are there. Both directions rest on one alphabet, from which the reverse
 * table is built at compile time. The decoder returns an error at the first rule broken, so a
 * caller gets no partial output.
 */
#include "common/base64.h"

#include <array>

namespace rararodar {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Indexed by the unsigned byte value; -1 marks a byte that is no symbol, '=' included.
constexpr std::array<int8_t, 256> make_decode_table() {
  std::array<int8_t, 256> table{};
  for (auto& v : table) v = -1;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  return table;
}
constexpr auto kDecode = make_decode_table();

}  // namespace

std::string base64_encode(std::span<const std::byte> bytes) {
  std::string out;
  // Rounds up to whole groups of four: 4 bytes give (4 + 2) / 3 * 4 = 8 characters. The writes
  // below go through a raw pointer and fill exactly this size.
  out.resize((bytes.size() + 2) / 3 * 4);
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  char* o = out.data();
  size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    uint32_t v = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2];
    *o++ = kAlphabet[v >> 18];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = kAlphabet[(v >> 6) & 63];
    *o++ = kAlphabet[v & 63];
  }
  if (n - i == 1) {
    uint32_t v = uint32_t(in[i]) << 16;
    *o++ = kAlphabet[v >> 18];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = '=';
    *o++ = '=';
  } else if (n - i == 2) {
    uint32_t v = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8;
    *o++ = kAlphabet[v >> 18];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = kAlphabet[(v >> 6) & 63];
    *o++ = '=';
  }
  return out;
}

std::string base64_encode(std::string_view bytes) {
  return base64_encode(std::as_bytes(std::span(bytes.data(), bytes.size())));
}

std::expected<std::vector<std::byte>, Base64Error> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::unexpected(Base64Error::InvalidLength);
  size_t padding = 0;
  if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  // A third '=' is refused here, so "====" fails as bad padding.
  if (padding == 2 && text.size() >= 3 && text[text.size() - 3] == '=') return std::unexpected(Base64Error::InvalidPadding);

  std::vector<std::byte> out;
  out.reserve(text.size() / 4 * 3);
  size_t data_chars = text.size() - padding;
  uint32_t acc = 0;
  int bits = 0;
  for (size_t i = 0; i < data_chars; ++i) {
    int8_t v = kDecode[static_cast<unsigned char>(text[i])];
    if (v < 0) return std::unexpected(text[i] == '=' ? Base64Error::InvalidPadding : Base64Error::InvalidSymbol);
    // Old bits fall off the top unharmed, as fewer than eight are still wanted. "TR==" gives
    // 010011 010001: the byte 0x4D goes out and 0001 is left, which the check after the loop
    // refuses.
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::byte>((acc >> bits) & 0xFF));
    }
  }
  // Left-over bits must be zero for the canonical encoding.
  if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) return std::unexpected(Base64Error::TrailingBits);
  return out;
}

const char* describe(Base64Error error) {
  switch (error) {
    case Base64Error::InvalidLength: return "invalid Base64 length";
    case Base64Error::InvalidSymbol: return "invalid Base64 symbol";
    case Base64Error::InvalidPadding: return "invalid Base64 padding";
    case Base64Error::TrailingBits: return "invalid Base64 last symbol";
  }
  return "invalid Base64";
}

}  // namespace rararodar
