#include "store/item_text_checks.h"

#include "common/ascii.h"
#include "common/text_trim.h"
#include "common/utf.h"

#include <cstdint>

namespace rararodar {
namespace {

// Reads exactly `count` digits at `pos`.
bool read_digits(std::string_view text, size_t& pos, size_t count, int& value) {
  if (pos + count > text.size()) return false;
  value = 0;
  for (size_t i = 0; i < count; ++i) {
    char c = text[pos + i];
    if (!is_ascii_digit(c)) return false;
    value = value * 10 + (c - '0');
  }
  pos += count;
  return true;
}

bool expect(std::string_view text, size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

bool read_date(std::string_view text, size_t& pos) {
  int year = 0, month = 0, day = 0;
  if (!read_digits(text, pos, 4, year) || !expect(text, pos, '-') || !read_digits(text, pos, 2, month) ||
      !expect(text, pos, '-') || !read_digits(text, pos, 2, day)) {
    return false;
  }
  return month >= 1 && month <= 12 && day >= 1 && day <= days_in_month(year, month);
}

bool read_time(std::string_view text, size_t& pos) {
  int hour = 0, minute = 0, second = 0;
  if (!read_digits(text, pos, 2, hour) || !expect(text, pos, ':') || !read_digits(text, pos, 2, minute) ||
      !expect(text, pos, ':') || !read_digits(text, pos, 2, second)) {
    return false;
  }
  if (hour > 23 || minute > 59 || second > 59) return false;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    size_t digits = 0;
    while (pos < text.size() && is_ascii_digit(text[pos])) ++pos, ++digits;
    if (digits == 0) return false;
  }
  return true;
}

bool is_rfc3339(std::string_view text) {
  size_t pos = 0;
  if (!read_date(text, pos)) return false;
  if (pos >= text.size() || (text[pos] != 'T' && text[pos] != 't' && text[pos] != ' ')) return false;
  ++pos;
  if (!read_time(text, pos)) return false;
  if (pos >= text.size()) return false;
  if (text[pos] == 'Z' || text[pos] == 'z') return pos + 1 == text.size();
  if (text[pos] != '+' && text[pos] != '-') return false;
  ++pos;
  int hours = 0, minutes = 0;
  if (!read_digits(text, pos, 2, hours) || !expect(text, pos, ':') || !read_digits(text, pos, 2, minutes)) return false;
  return hours <= 23 && minutes <= 59 && pos == text.size();
}

bool is_local_pattern(std::string_view text) {
  size_t pos = 0;
  return read_date(text, pos) && expect(text, pos, 'T') && read_time(text, pos) && pos == text.size();
}

}  // namespace

bool is_guid_text(std::string_view text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    bool hyphen_position = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen_position ? text[i] != '-' : !is_hex_digit(text[i])) return false;
  }
  return true;
}

bool is_valid_item_timestamp(std::string_view text) { return is_rfc3339(text) || is_local_pattern(text); }

bool is_limited_plain_text(std::string_view text, size_t max_characters) {
  size_t characters = 0;
  for (size_t offset = 0; offset < text.size();) {
    auto decoded = decode_utf8_at(text, offset);
    if (!decoded || is_control_character(decoded->code_point)) return false;
    if (++characters > max_characters) return false;
    offset += decoded->length;
  }
  return true;
}

}  // namespace rararodar
