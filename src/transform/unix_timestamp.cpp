#include "transform/unix_timestamp.h"

#include "common/ascii.h"
#include "common/text_trim.h"
#include "transform/proleptic_calendar.h"

#include <charconv>
#include <optional>
#include <string>

namespace rararodar {
namespace {

constexpr int64_t kSecondsPerDay = 86'400;
constexpr int64_t kLargestLocalOffset = 86'399;

bool all_digits(std::string_view text) {
  for (const char c : text) {
    if (!is_ascii_digit(c)) return false;
  }
  return true;
}

int64_t floor_div(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0); }

int64_t earliest_second() { return days_from_civil({kEarliestCalendarYear, 1, 1}) * kSecondsPerDay; }
int64_t latest_second() { return (days_from_civil({kLatestCalendarYear, 12, 31}) + 1) * kSecondsPerDay - 1; }
bool in_calendar_range(int64_t seconds) { return seconds >= earliest_second() && seconds <= latest_second(); }

std::optional<int64_t> read_signed_integer(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (digits.empty() || !all_digits(digits)) return std::nullopt;
  if (text.front() == '+') text.remove_prefix(1);
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string pad_two(unsigned value) {
  return std::string(1, static_cast<char>('0' + value / 10)) + static_cast<char>('0' + value % 10);
}

std::string format_year(int64_t year) {
  std::string digits = std::to_string(year < 0 ? -year : year);
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return year < 0 ? "-" + digits : digits;
}

std::string format_local_date_time(int64_t local_seconds) {
  const int64_t days = floor_div(local_seconds, kSecondsPerDay);
  const auto second_of_day = static_cast<unsigned>(local_seconds - days * kSecondsPerDay);
  const CivilDate date = civil_from_days(days);
  return format_year(date.year) + "-" + pad_two(date.month) + "-" + pad_two(date.day) + " " +
         pad_two(second_of_day / 3600) + ":" + pad_two(second_of_day / 60 % 60) + ":" + pad_two(second_of_day % 60);
}

[[nodiscard]] TextResult format_timestamp(int64_t value, int64_t local_offset) {
  const int64_t seconds = value <= kLargestUnixSeconds ? value : value / 1000;
  if (!in_calendar_range(seconds)) return std::unexpected(std::string("timestamp_out_of_range"));
  const int64_t local_seconds = seconds + local_offset;
  if (!in_calendar_range(local_seconds)) return std::unexpected(std::string("timestamp_out_of_range"));
  return format_local_date_time(local_seconds);
}

// Reads a run of exactly `width` digits at `pos`.
std::optional<unsigned> read_fixed_digits(std::string_view text, size_t pos, size_t width) {
  if (pos + width > text.size()) return std::nullopt;
  unsigned value = 0;
  for (size_t i = pos; i < pos + width; ++i) {
    if (!is_ascii_digit(text[i])) return std::nullopt;
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
  }
  return value;
}

bool char_at(std::string_view text, size_t pos, std::string_view allowed) {
  return pos < text.size() && allowed.find(text[pos]) != std::string_view::npos;
}

struct Rfc3339Instant {
  int64_t seconds;
  int64_t milliseconds;
};

// YYYY-MM-DD(T|t| )HH:MM:SS[.fraction](Z|z|+HH:MM|-HH:MM) and nothing after it.
std::optional<Rfc3339Instant> parse_rfc3339(std::string_view text) {
  const auto year = read_fixed_digits(text, 0, 4);
  const auto month = read_fixed_digits(text, 5, 2);
  const auto day = read_fixed_digits(text, 8, 2);
  const auto hour = read_fixed_digits(text, 11, 2);
  const auto minute = read_fixed_digits(text, 14, 2);
  const auto second = read_fixed_digits(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  if (!char_at(text, 4, "-") || !char_at(text, 7, "-") || !char_at(text, 10, "Tt ") || !char_at(text, 13, ":") ||
      !char_at(text, 16, ":")) {
    return std::nullopt;
  }
  // Second 60 is a leap second; like POSIX time it is counted as the first second of the next minute.
  if (*month < 1 || *month > 12 || *day < 1 || *day > days_in_month(*year, *month) || *hour > 23 || *minute > 59 ||
      *second > 60) {
    return std::nullopt;
  }
  size_t pos = 19;
  int64_t fraction_ms = 0;
  if (char_at(text, pos, ".")) {
    const size_t start = ++pos;
    while (pos < text.size() && is_ascii_digit(text[pos])) ++pos;
    if (pos == start) return std::nullopt;
    for (size_t i = 0; i < 3; ++i) {
      fraction_ms = fraction_ms * 10 + (start + i < pos ? text[start + i] - '0' : 0);
    }
  }
  int64_t offset_seconds = 0;
  if (char_at(text, pos, "Zz")) {
    ++pos;
  } else if (char_at(text, pos, "+-")) {
    const bool negative = text[pos] == '-';
    const auto offset_hour = read_fixed_digits(text, pos + 1, 2);
    const auto offset_minute = read_fixed_digits(text, pos + 4, 2);
    if (!offset_hour || !offset_minute || !char_at(text, pos + 3, ":") || *offset_hour > 23 || *offset_minute > 59) {
      return std::nullopt;
    }
    offset_seconds = static_cast<int64_t>(*offset_hour * 3600 + *offset_minute * 60) * (negative ? -1 : 1);
    pos += 6;
  } else {
    return std::nullopt;
  }
  if (pos != text.size()) return std::nullopt;
  const int64_t days = days_from_civil({static_cast<int64_t>(*year), *month, *day});
  const int64_t seconds =
      days * kSecondsPerDay + static_cast<int64_t>(*hour * 3600 + *minute * 60 + *second) - offset_seconds;
  return Rfc3339Instant{seconds, seconds * 1000 + fraction_ms};
}

}  // namespace

TextResult convert_unix_timestamp(std::string_view text, int64_t local_offset_seconds) {
  if (local_offset_seconds < -kLargestLocalOffset || local_offset_seconds > kLargestLocalOffset) {
    return std::unexpected(std::string("invalid_local_offset"));
  }
  const std::string_view trimmed = trim_unicode_whitespace(text);
  if (const auto value = read_signed_integer(trimmed)) return format_timestamp(*value, local_offset_seconds);
  const auto instant = parse_rfc3339(trimmed);
  if (!instant) return std::unexpected(std::string("invalid_datetime"));
  return std::to_string(instant->seconds) + " (Seconds)\n" + std::to_string(instant->milliseconds) +
         " (Milliseconds)";
}

}  // namespace rararodar
