/*
 * Converts between UTF-8, UTF-16 and single code points, and measures UTF-8 text. decode_utf8_at
 * holds the validity rules for UTF-8, and validation and the conversion to UTF-16 step through the
 * text with it, by the length it returns. append_utf8 is its counterpart for writing, used by both
 * conversions from UTF-16. The two counting functions check nothing and only look at the top bits
 * of each byte.
 */
#include "common/utf.h"

#include "common/try.h"

namespace rararodar {

std::expected<DecodedChar, std::string> decode_utf8_at(std::string_view text, size_t offset) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  size_t n = text.size();
  if (offset >= n) return std::unexpected("unexpected end of UTF-8 text");
  unsigned char b0 = byte(offset);
  if (b0 < 0x80) return DecodedChar{b0, 1};
  size_t length;
  char32_t cp;
  char32_t min;
  // 0xC0 and 0xC1 could only start overlong forms, and lead bytes above 0xF4 would pass U+10FFFF,
  // so both fall through to the error.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return std::unexpected("invalid UTF-8 lead byte at offset " + std::to_string(offset));
  }
  if (offset + length > n) return std::unexpected("truncated UTF-8 sequence at offset " + std::to_string(offset));
  for (size_t i = 1; i < length; ++i) {
    unsigned char b = byte(offset + i);
    if ((b & 0xC0) != 0x80) return std::unexpected("invalid UTF-8 continuation at offset " + std::to_string(offset + i));
    // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  // `min` catches overlong forms, such as E0 80 80, which decodes to 0; the other tests catch F4
  // 90 80 80 (0x110000) and encoded surrogates.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return std::unexpected("invalid UTF-8 sequence at offset " + std::to_string(offset));
  }
  return DecodedChar{cp, length};
}

bool is_valid_utf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    auto c = decode_utf8_at(text, i);
    if (!c) return false;
    i += c->length;
  }
  return true;
}

// Checks nothing: the caller must pass a scalar value up to 0x10FFFF, since a surrogate would be
// written as three bytes that decode_utf8_at refuses.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::expected<std::u16string, std::string> utf8_to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto c = RARARODAR_TRY(decode_utf8_at(text, i));
    i += c.length;
    char32_t cp = c.code_point;
    if (cp < 0x10000) {
      out.push_back(static_cast<char16_t>(cp));
    } else {
      // U+1F600 leaves 0xF600, whose upper ten bits give 0xD83D and lower ten bits 0xDE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
  }
  return out;
}

namespace {

template <bool Lossy>
[[nodiscard]] std::expected<std::string, std::string> convert_utf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t u = text[i];
    // A high surrogate counts as paired only if a low one follows; the length test comes first so
    // that `text[i + 1]` is not read past the end.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      if constexpr (!Lossy) return std::unexpected("unpaired surrogate at UTF-16 index " + std::to_string(i));
      append_utf8(out, 0xFFFD);
    } else {
      append_utf8(out, u);
    }
  }
  return out;
}

}  // namespace

std::expected<std::string, std::string> utf16_to_utf8(std::u16string_view text) { return convert_utf16<false>(text); }

// The lossy form has no error path, so the result can be dereferenced untested.
std::string utf16_to_utf8_lossy(std::u16string_view text) { return *convert_utf16<true>(text); }

size_t utf16_length_of_utf8(std::string_view text) {
  size_t units = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) units += 1;  // a lead byte starts one character
    // A one-, a three- and a four-byte character together give 1 + 1 + 2 = 4 units.
    if (c >= 0xF0) units += 1;           // four-byte characters need a surrogate pair
  }
  return units;
}

size_t count_code_points(std::string_view text) {
  size_t count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

}  // namespace rararodar
