/*
 * Converts text to and from Base64, URL encoding and HTML entities, and lays out the header and
 * payload of a JWT for reading. Both Base64 uses share one forgiving decoder: the strict path adds
 * its own checks around it and replaces invalid UTF-8, while the JWT path uses the URL-safe table
 * and rejects invalid UTF-8. Failures come back as short codes such as "invalid_base64". The
 * lookup tables are built at compile time and no call changes shared state.
 */
#include "transform/text_encodings.h"

#include "common/try.h"

#include "common/ascii.h"
#include "common/base64.h"
#include "common/text_trim.h"
#include "common/utf.h"
#include "transform/json_text_format.h"

#include <array>
#include <optional>
#include <cstdint>
#include <cstring>
#include <vector>

namespace rararodar {
namespace {

// Has its top two bits set, which no value from 0 to 63 has; the decoder's test of four characters
// at once relies on that.
constexpr uint8_t kNotBase64 = 0xFF;

constexpr std::array<uint8_t, 256> make_base64_values(bool url_safe) {
  std::array<uint8_t, 256> values{};
  values.fill(kNotBase64);
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (size_t i = 0; i < alphabet.size(); ++i) values[static_cast<uint8_t>(alphabet[i])] = static_cast<uint8_t>(i);
  if (url_safe) {
    // Adds to the standard alphabet without replacing it, so both "+" and "-" give 62 in the
    // URL-safe table.
    values['-'] = 62;
    values['_'] = 63;
  }
  return values;
}

constexpr auto kStandardValues = make_base64_values(false);
constexpr auto kUrlSafeValues = make_base64_values(true);


bool is_url_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Length of the valid UTF-8 sequence at `i`, or the negated length of its maximal invalid prefix.
int utf8_sequence_at(std::string_view s, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  int length;
  // Four leads narrow the range of the second byte: E0 and F0 to exclude overlong forms, ED to
  // exclude surrogates, F4 to exclude code points above U+10FFFF.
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
  // `k` is the number of bytes accepted so far, so -k gives the length of the bad prefix. E2 82 41
  // gives -2, and the 41 is then read as a character of its own.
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

namespace {

// Position of the first byte that does not start a valid UTF-8 sequence, or the text's size.
size_t find_invalid_utf8(std::string_view bytes, size_t from = 0) {
  size_t i = from;
  while (i < bytes.size()) {
    // Skips eight ASCII bytes per step. `memcpy` makes the read valid at any alignment, and the
    // mask is the same for each byte, so byte order plays no part.
    while (i + 8 <= bytes.size()) {
      uint64_t word;
      std::memcpy(&word, bytes.data() + i, 8);
      if (word & 0x8080808080808080u) break;
      i += 8;
    }
    if (i >= bytes.size()) break;
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // Fast paths for the usual two- and three-byte sequences; the rest goes through the full check.
    const auto continuation = [&](size_t k) { return (static_cast<unsigned char>(bytes[k]) & 0xC0) == 0x80; };
    if (lead >= 0xC2 && lead <= 0xDF && i + 1 < bytes.size() && continuation(i + 1)) {
      i += 2;
      continue;
    }
    // E0 and ED are left out because their second byte has a narrower range than this test checks.
    if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED && i + 2 < bytes.size() && continuation(i + 1) &&
        continuation(i + 2)) {
      i += 3;
      continue;
    }
    const int length = utf8_sequence_at(bytes, i);
    if (length < 0) return i;
    i += static_cast<size_t>(length);
  }
  return bytes.size();
}

}  // namespace

std::string replace_invalid_utf8(std::string bytes) {
  const size_t first_invalid = find_invalid_utf8(bytes);
  if (first_invalid == bytes.size()) return bytes;
  // From the first invalid byte on, each byte grows to at most three.
  const std::string_view view = bytes;
  std::string out;
  out.resize_and_overwrite(first_invalid + (view.size() - first_invalid) * 3, [&](char* buffer, size_t) {
    std::memcpy(buffer, view.data(), first_invalid);
    char* o = buffer + first_invalid;
    size_t i = first_invalid;
    while (i < view.size()) {
      const size_t valid_end = find_invalid_utf8(view, i);
      std::memcpy(o, view.data() + i, valid_end - i);
      o += valid_end - i;
      if (valid_end == view.size()) break;
      *o++ = '\xEF';
      *o++ = '\xBF';
      *o++ = '\xBD';
      // A bad sequence starts at `valid_end`, so the call returns a negative length; negated it is
      // at least 1, and the loop moves on.
      i = valid_end + static_cast<size_t>(-utf8_sequence_at(view, valid_end));
    }
    return static_cast<size_t>(o - buffer);
  });
  return out;
}

std::string encode_base64_text(std::string_view text) { return base64_encode(text); }

std::expected<std::string, std::string> decode_base64_forgiving(std::string_view text, bool url_safe) {
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  // A single leftover character carries 6 bits, too few for a byte, so no valid text has this
  // length.
  if (text.size() % 4 == 1) return std::unexpected(std::string("invalid_base64"));
  const auto& values = url_safe ? kUrlSafeValues : kStandardValues;
  const auto value_at = [&](size_t i) { return values[static_cast<unsigned char>(text[i])]; };
  std::string bytes;
  bool valid = true;
  // Room for three bytes per full group and up to two for the rest. Returning 0 from the callback
  // only empties the string, so `valid` carries the failure out.
  bytes.resize_and_overwrite(text.size() / 4 * 3 + 2, [&](char* buffer, size_t) {
    char* out = buffer;
    size_t i = 0;
    for (; i + 4 <= text.size(); i += 4) {
      const uint8_t a = value_at(i), b = value_at(i + 1), c = value_at(i + 2), d = value_at(i + 3);
      if ((a | b | c | d) & 0xC0) {
        valid = false;
        return size_t{0};
      }
      const uint32_t group = uint32_t{a} << 18 | uint32_t{b} << 12 | uint32_t{c} << 6 | d;
      *out++ = static_cast<char>(group >> 16);
      *out++ = static_cast<char>(group >> 8);
      *out++ = static_cast<char>(group);
    }
    // Two or three characters remain at most; their leftover bits are dropped unchecked.
    uint32_t group = 0;
    const size_t rest = text.size() - i;
    for (size_t k = 0; k < rest; ++k) {
      const uint8_t value = value_at(i + k);
      if (value == kNotBase64) {
        valid = false;
        return size_t{0};
      }
      group = group << 6 | value;
    }
    // Two characters hold 12 bits and three hold 18; the shifts bring out the whole bytes. "QQ" is
    // 16 << 6 | 16 = 1040, and 1040 >> 4 is 65, "A".
    if (rest == 2) {
      *out++ = static_cast<char>(group >> 4);
    } else if (rest == 3) {
      *out++ = static_cast<char>(group >> 10);
      *out++ = static_cast<char>(group >> 2);
    }
    return static_cast<size_t>(out - buffer);
  });
  if (!valid) return std::unexpected(std::string("invalid_base64"));
  return bytes;
}

namespace {

// The canonical test (decode, re-encode, compare) computed directly: padded to a multiple of four,
// at most two "=" and only at the end, the standard alphabet, and zero leftover bits.
std::optional<std::string> decode_canonical_base64(std::string_view trimmed) {
  if (trimmed.empty() || trimmed.size() % 4 != 0) return std::nullopt;
  const size_t unpadded = trimmed.find_last_not_of('=') + 1;  // npos + 1 == 0 for all "="
  const size_t padding = trimmed.size() - unpadded;
  // With a size of at least 4 this also keeps `unpadded` at 2 or more, so the read of
  // `trimmed[unpadded - 1]` stays in range.
  if (padding > 2) return std::nullopt;
  // A "=" before the end is not stripped by the decoder and has no table value, so it is rejected
  // here.
  auto bytes = decode_base64_forgiving(trimmed, false);
  if (!bytes) return std::nullopt;
  if (padding > 0) {
    const uint8_t last = kStandardValues[static_cast<unsigned char>(trimmed[unpadded - 1])];
    // Two "=" leave 4 unused bits in the last character, one leaves 2. "QQ==" passes because Q is
    // 16; "QR==" would also decode to "A" but fails because 17 & 0x0F is 1.
    const uint8_t leftover_mask = padding == 2 ? 0x0F : 0x03;
    if ((last & leftover_mask) != 0) return std::nullopt;
  }
  return std::move(*bytes);
}

}  // namespace

bool is_canonical_base64(std::string_view text) {
  return decode_canonical_base64(trim_unicode_whitespace(text)).has_value();
}

TextResult decode_base64_text(std::string_view text) {
  auto bytes = decode_canonical_base64(trim_unicode_whitespace(text));
  if (!bytes) return std::unexpected(std::string("invalid_base64"));
  return replace_invalid_utf8(std::move(*bytes));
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
      // Since a space becomes "+", a literal "+" goes out as %2B, which lets `url_decode_text`
      // tell the two apart.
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
      // Two hex digits must follow the percent sign: "%4" fails, and "%41" gives 4 << 4 | 1 = 65,
      // "A".
      if (i + 2 >= text.size() || !is_hex_digit(text[i + 1]) || !is_hex_digit(text[i + 2])) {
        return std::unexpected(std::string("invalid_url_encoding"));
      }
      out.push_back(static_cast<char>((hex_digit_value(text[i + 1]) << 4) | hex_digit_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  // Checked on the whole result, since one character may be spread over several escapes, as in
  // %E3%81%82.
  if (!is_valid_utf8(out)) return std::unexpected(std::string("url_not_utf8"));
  return out;
}

TextResult html_entity_encode(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  // Working byte by byte is enough: the five replaced characters are ASCII and do not occur inside
  // a multi-byte UTF-8 sequence.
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
    // An "&" that begins none of the five entities is kept as text, so "&nbsp;" passes unchanged.
    if (!replaced) {
      out.push_back('&');
      ++i;
    }
  }
  return out;
}

TextResult decode_jwt_segment(std::string_view segment) {
  auto bytes = RARARODAR_TRY(decode_base64_forgiving(segment, true));
  if (!is_valid_utf8(bytes)) return std::unexpected(std::string("jwt_not_utf8"));
  if (auto pretty = format_any_json_value(bytes)) return std::move(*pretty);
  return bytes;
}

TextResult decode_jwt(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t dot = text.find('.', start);
    parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    // Stops at a fourth part, which is enough to reject the token however many dots follow.
    if (dot == std::string_view::npos || parts.size() > 3) break;
    start = dot + 1;
  }
  if (parts.size() != 3) return std::unexpected(std::string("invalid_jwt"));
  auto header = RARARODAR_TRY(decode_jwt_segment(parts[0]));
  auto payload = RARARODAR_TRY(decode_jwt_segment(parts[1]));
  std::string out = "--- Header ---\n";
  out += header;
  out += "\n\n--- Payload ---\n";
  out += payload;
  return out;
}

}  // namespace rararodar
