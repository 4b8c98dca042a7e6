#include "transform/text_encodings.h"

#include "common/base64.h"
#include "common/text_trim.h"
#include "common/utf.h"
#include "transform/json_text_format.h"

#include <array>
#include <cstdint>
#include <vector>

namespace rararodar {
namespace {

constexpr uint8_t kNotBase64 = 0xFF;

constexpr std::array<uint8_t, 256> make_base64_values(bool url_safe) {
  std::array<uint8_t, 256> values{};
  values.fill(kNotBase64);
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (size_t i = 0; i < alphabet.size(); ++i) values[static_cast<uint8_t>(alphabet[i])] = static_cast<uint8_t>(i);
  if (url_safe) {
    values['-'] = 62;
    values['_'] = 63;
  }
  return values;
}

constexpr auto kStandardValues = make_base64_values(false);
constexpr auto kUrlSafeValues = make_base64_values(true);

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

uint8_t hex_value(char c) {
  if (c <= '9') return static_cast<uint8_t>(c - '0');
  if (c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  return static_cast<uint8_t>(c - 'a' + 10);
}

bool is_url_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Length of the valid UTF-8 sequence at `i`, or the negated length of its maximal invalid prefix.
int utf8_sequence_at(std::string_view s, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  int length;
  unsigned char second_low = 0x80, second_high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) second_low = 0xA0;
    if (lead == 0xED) second_high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) second_low = 0x90;
    if (lead == 0xF4) second_high = 0x8F;
  } else {
    return -1;
  }
  for (int k = 1; k < length; ++k) {
    if (i + k >= s.size()) return -k;
    const unsigned char c = byte(i + k);
    const unsigned char low = k == 1 ? second_low : 0x80;
    const unsigned char high = k == 1 ? second_high : 0xBF;
    if (c < low || c > high) return -k;
  }
  return length;
}

}  // namespace

std::string replace_invalid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      size_t end = i + 1;
      while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) < 0x80) ++end;
      out.append(bytes.substr(i, end - i));
      i = end;
      continue;
    }
    const int length = utf8_sequence_at(bytes, i);
    if (length > 0) {
      out.append(bytes.substr(i, static_cast<size_t>(length)));
      i += static_cast<size_t>(length);
    } else {
      out.append("\xEF\xBF\xBD");
      i += static_cast<size_t>(-length);
    }
  }
  return out;
}

std::string encode_base64_text(std::string_view text) { return base64_encode(text); }

std::expected<std::string, std::string> decode_base64_forgiving(std::string_view text, bool url_safe) {
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  if (text.size() % 4 == 1) return std::unexpected(std::string("invalid_base64"));
  const auto& values = url_safe ? kUrlSafeValues : kStandardValues;
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3 + 2);
  uint32_t bits = 0;
  int bit_count = 0;
  for (const char c : text) {
    const uint8_t value = values[static_cast<unsigned char>(c)];
    if (value == kNotBase64) return std::unexpected(std::string("invalid_base64"));
    bits = (bits << 6) | value;
    bit_count += 6;
    if (bit_count >= 8) {
      bit_count -= 8;
      bytes.push_back(static_cast<char>((bits >> bit_count) & 0xFF));
    }
  }
  return bytes;
}

bool is_canonical_base64(std::string_view text) {
  const std::string_view trimmed = trim_unicode_whitespace(text);
  // The strict decoder refuses exactly what fails to re-encode to itself: missing or surplus padding,
  // symbols outside the standard alphabet, and leftover bits that are not zero.
  return !trimmed.empty() && trimmed.size() % 4 == 0 && base64_decode(trimmed).has_value();
}

TextResult decode_base64_text(std::string_view text) {
  const std::string_view trimmed = trim_unicode_whitespace(text);
  if (trimmed.empty() || trimmed.size() % 4 != 0) return std::unexpected(std::string("invalid_base64"));
  const auto bytes = base64_decode(trimmed);
  if (!bytes) return std::unexpected(std::string("invalid_base64"));
  return replace_invalid_utf8(
      std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

TextResult url_encode_text(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (is_url_unreserved(byte)) {
      out.push_back(c);
    } else if (byte == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0x0F]);
    }
  }
  return out;
}

TextResult url_decode_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%') {
      if (i + 2 >= text.size() || !is_hex_digit(text[i + 1]) || !is_hex_digit(text[i + 2])) {
        return std::unexpected(std::string("invalid_url_encoding"));
      }
      out.push_back(static_cast<char>((hex_value(text[i + 1]) << 4) | hex_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  if (!is_valid_utf8(out)) return std::unexpected(std::string("url_not_utf8"));
  return out;
}

TextResult html_entity_encode(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (const char c : text) {
    switch (c) {
      case '&': out.append("&amp;"); break;
      case '<': out.append("&lt;"); break;
      case '>': out.append("&gt;"); break;
      case '"': out.append("&quot;"); break;
      case '\'': out.append("&#39;"); break;
      default: out.push_back(c);
    }
  }
  return out;
}

TextResult html_entity_decode(std::string_view text) {
  // One pass gives the same text as the five ordered whole-text replacements: every entity starts with
  // the only "&" it contains, and the first four replacements produce no "&", so no pass can create or
  // break a match of a later one ("&amp;" is replaced last, so "&amp;lt;" decodes one level only).
  struct Entity {
    std::string_view name;
    char character;
  };
  static constexpr std::array<Entity, 5> kEntities{{
      {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&amp;", '&'}}};
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, amp - i));
    i = amp;
    bool replaced = false;
    for (const auto& entity : kEntities) {
      if (text.substr(i).starts_with(entity.name)) {
        out.push_back(entity.character);
        i += entity.name.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) {
      out.push_back('&');
      ++i;
    }
  }
  return out;
}

TextResult decode_jwt_segment(std::string_view segment) {
  auto bytes = decode_base64_forgiving(segment, true);
  if (!bytes) return std::unexpected(bytes.error());
  if (!is_valid_utf8(*bytes)) return std::unexpected(std::string("jwt_not_utf8"));
  if (auto pretty = format_any_json_value(*bytes)) return std::move(*pretty);
  return std::move(*bytes);
}

TextResult decode_jwt(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t dot = text.find('.', start);
    parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos || parts.size() > 3) break;
    start = dot + 1;
  }
  if (parts.size() != 3) return std::unexpected(std::string("invalid_jwt"));
  auto header = decode_jwt_segment(parts[0]);
  if (!header) return header;
  auto payload = decode_jwt_segment(parts[1]);
  if (!payload) return payload;
  std::string out = "--- Header ---\n";
  out += *header;
  out += "\n\n--- Payload ---\n";
  out += *payload;
  return out;
}

}  // namespace rararodar
