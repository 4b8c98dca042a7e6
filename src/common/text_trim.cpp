/*
 * Sorts characters into white space and control characters, and trims or searches UTF-8 text by
 * those classes. The Unicode functions walk the text with decode_utf8_at, so a multi-byte space is
 * met as one character, while the ASCII ones look at single bytes. Trimming copies nothing: the
 * result is a view into the caller's text and must not outlive it.
 */
#include "common/text_trim.h"

#include "common/utf.h"

namespace rararodar {

bool is_unicode_whitespace(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

bool is_ascii_whitespace(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

bool is_control_character(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

namespace {

template <typename Predicate>
bool contains_code_point(std::string_view text, Predicate matches) {
  for (size_t offset = 0; offset < text.size();) {
    auto decoded = decode_utf8_at(text, offset);
    // Bytes that do not decode end the search as a match, so a caller that refuses on true also
    // refuses broken UTF-8.
    if (!decoded || matches(decoded->code_point)) return true;
    offset += decoded->length;
  }
  return false;
}

}  // namespace

bool contains_control_character(std::string_view text) { return contains_code_point(text, is_control_character); }
bool contains_unicode_whitespace(std::string_view text) { return contains_code_point(text, is_unicode_whitespace); }

std::string_view trim_unicode_whitespace(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    auto c = decode_utf8_at(text, begin);
    if (!c || !is_unicode_whitespace(c->code_point)) break;
    begin += c->length;
  }
  size_t end = text.size();
  while (end > begin) {
    // Step back to the lead byte of the last character.
    size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    auto c = decode_utf8_at(text, start);
    // The character must end exactly at `end`: with a space followed by a stray 0x80, `start`
    // lands on the space, whose length of 1 falls short of `end`, and trimming stops.
    if (!c || start + c->length != end || !is_unicode_whitespace(c->code_point)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string_view trim_ascii_whitespace(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && is_ascii_whitespace(text[begin])) ++begin;
  while (end > begin && is_ascii_whitespace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

}  // namespace rararodar
