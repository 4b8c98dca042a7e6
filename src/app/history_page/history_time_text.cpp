/*
 * Turns a timestamp text into a short "MM/DD HH:MM" label. One cursor moves through the text from
 * left to right and each reader takes its part, so the calls must follow the order of the text:
 * date and time, fraction, then zone. Text without a zone keeps its own digits, while text with a
 * zone is converted to the process's local time. Text that fails a check comes back unchanged.
 */
#include "app/history_page/history_time_text.h"

#include <chrono>
#include <ctime>
#include <optional>

namespace rararodar {
namespace {

struct DateTime {
  int year = 0;
  unsigned month = 0;
  unsigned day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Holds only a view, so the text must outlive it. position_ never passes the end of the text,
// which keeps the unsigned subtraction in digits() from wrapping.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}
  bool at_end() const { return position_ == text_.size(); }
  // Takes exactly `count` digits or nothing: the position moves only once all of them have passed,
  // and signs or spaces fail.
  std::optional<int> digits(size_t count) {
    if (text_.size() - position_ < count) return std::nullopt;
    int value = 0;
    for (size_t i = 0; i < count; ++i) {
      char c = text_[position_ + i];
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    position_ += count;
    return value;
  }
  bool take(char c) {
    if (position_ < text_.size() && text_[position_] == c) {
      ++position_;
      return true;
    }
    return false;
  }
  bool take_any(std::string_view set) {
    if (position_ < text_.size() && set.find(text_[position_]) != std::string_view::npos) {
      ++position_;
      return true;
    }
    return false;
  }
  std::optional<char> peek() const {
    if (at_end()) return std::nullopt;
    return text_[position_];
  }
  // "." followed by at least one digit, when present.
  bool skip_fraction() {
    // The fraction is optional, so no dot counts as success; a dot without a digit after it fails.
    if (!take('.')) return true;
    size_t start = position_;
    while (position_ < text_.size() && text_[position_] >= '0' && text_[position_] <= '9') ++position_;
    return position_ > start;
  }

 private:
  std::string_view text_;
  size_t position_ = 0;
};

// Date and time up to the seconds, with `separators` allowed between date and time; checks the calendar.
std::optional<DateTime> read_date_time(Cursor& cursor, std::string_view separators) {
  DateTime value;
  auto year = cursor.digits(4);
  if (!year || !cursor.take('-')) return std::nullopt;
  auto month = cursor.digits(2);
  if (!month || !cursor.take('-')) return std::nullopt;
  auto day = cursor.digits(2);
  if (!day || !cursor.take_any(separators)) return std::nullopt;
  auto hour = cursor.digits(2);
  if (!hour || !cursor.take(':')) return std::nullopt;
  auto minute = cursor.digits(2);
  if (!minute || !cursor.take(':')) return std::nullopt;
  auto second = cursor.digits(2);
  if (!second) return std::nullopt;
  value = {*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day), *hour, *minute, *second};
  std::chrono::year_month_day date{std::chrono::year{value.year}, std::chrono::month{value.month},
                                   std::chrono::day{value.day}};
  // ok() knows month lengths and leap years: 2023-02-29 fails, 2024-02-29 passes. Second 60 is let
  // through for leap seconds.
  if (!date.ok() || value.hour > 23 || value.minute > 59 || value.second > 60) return std::nullopt;
  return value;
}

void append_two_digits(std::string& text, unsigned value) {
  text += static_cast<char>('0' + value / 10 % 10);
  text += static_cast<char>('0' + value % 10);
}

std::string month_day_hour_minute(unsigned month, unsigned day, int hour, int minute) {
  std::string text;
  text.reserve(11);
  append_two_digits(text, month);
  text += '/';
  append_two_digits(text, day);
  text += ' ';
  append_two_digits(text, static_cast<unsigned>(hour));
  text += ':';
  append_two_digits(text, static_cast<unsigned>(minute));
  return text;
}

// Seconds since 1970 of a date-time read as UTC.
int64_t utc_seconds(const DateTime& value) {
  using namespace std::chrono;
  // Needs a date that passed the calendar check. 1970-01-02 00:01:00 gives 1 * 86400 + 60 = 86460.
  sys_days days{year_month_day{year{value.year}, month{value.month}, day{value.day}}};
  return days.time_since_epoch().count() * 86'400 + value.hour * 3'600 + value.minute * 60 + value.second;
}

// Zero is returned for UTC and for failure alike, so the caller has to look at `ok`. "-05:30"
// gives -(5 * 3600 + 30 * 60) = -19800.
int64_t offset_seconds_or_fail(Cursor& cursor, bool& ok) {
  ok = false;
  if (cursor.take_any("Zz")) {
    ok = true;
    return 0;
  }
  // Read before it is taken, as take_any does not tell which sign it matched.
  auto sign = cursor.peek();
  if (!sign || !cursor.take_any("+-")) return 0;
  auto hours = cursor.digits(2);
  if (!hours || !cursor.take(':')) return 0;
  auto minutes = cursor.digits(2);
  if (!minutes || *hours > 23 || *minutes > 59) return 0;
  ok = true;
  return (*hours * 3'600 + *minutes * 60) * (*sign == '-' ? -1 : 1);
}

std::optional<std::string> local_text(const DateTime& value, int64_t offset_seconds) {
  // The offset is how far the written time is ahead of UTC, hence the subtraction: 12:00+02:00 is
  // 10:00 UTC.
  const std::time_t instant = static_cast<std::time_t>(utc_seconds(value) - offset_seconds);
  std::tm local{};
  if (!localtime_r(&instant, &local)) return std::nullopt;
  return month_day_hour_minute(static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday),
                               local.tm_hour, local.tm_min);
}

}  // namespace

std::string format_history_time(std::string_view timestamp) {
  Cursor cursor(timestamp);
  auto value = read_date_time(cursor, "Tt ");
  if (!value || !cursor.skip_fraction()) return std::string(timestamp);
  // The stored form has no zone and a capital T; it is shown as it stands.
  if (cursor.at_end()) {
    // Index 10 is the separator after "YYYY-MM-DD", and it exists because the date and time were
    // read in full.
    if (timestamp[10] != 'T') return std::string(timestamp);
    return month_day_hour_minute(value->month, value->day, value->hour, value->minute);
  }
  bool ok = false;
  const auto offset = offset_seconds_or_fail(cursor, ok);
  // Anything left after the zone rejects the whole text.
  if (!ok || !cursor.at_end()) return std::string(timestamp);
  return local_text(*value, offset).value_or(std::string(timestamp));
}

}  // namespace rararodar
