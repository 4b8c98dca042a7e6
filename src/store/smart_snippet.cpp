#include "store/smart_snippet.h"

#include "common/ascii.h"
#include "common/text_trim.h"
#include "common/try.h"
#include "common/utf.h"

#include <array>
#include <ctime>
#include <time.h>
#include <utility>

namespace rararodar {

namespace {

constexpr std::string_view kDefaultDatePattern = "yyyy/MM/dd";
constexpr std::string_view kDefaultTimePattern = "HH:mm";
constexpr std::string_view kDefaultInputLabel = "入力";
constexpr std::string_view kClipboardAliasExact = "クリップボード";

struct LocalFields {
  int64_t year;
  int month, day, hour, minute, second, millisecond;
};

int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 to the proleptic Gregorian civil date, and back.
void civil_from_days(int64_t days, int64_t& year, int& month, int& day) {
  days += 719468;
  const int64_t era = floor_div(days, 146097);
  const int64_t day_of_era = days - era * 146097;
  const int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t shifted_month = (5 * day_of_year + 2) / 153;
  day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
  month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
  year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
}

int64_t days_from_civil(int64_t year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const int64_t era = floor_div(year, 400);
  const int64_t year_of_era = year - era * 400;
  const int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

LocalFields local_fields(const LocalMoment& moment) {
  const int64_t local_ms = moment.unix_ms + int64_t{moment.utc_offset_minutes} * 60'000;
  const int64_t days = floor_div(local_ms, 86'400'000);
  const int64_t ms_of_day = local_ms - days * 86'400'000;
  LocalFields fields{};
  civil_from_days(days, fields.year, fields.month, fields.day);
  fields.hour = static_cast<int>(ms_of_day / 3'600'000);
  fields.minute = static_cast<int>(ms_of_day / 60'000 % 60);
  fields.second = static_cast<int>(ms_of_day / 1000 % 60);
  fields.millisecond = static_cast<int>(ms_of_day % 1000);
  return fields;
}

void append_padded(std::string& out, int64_t value, int width) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (value < 0) out.push_back('-');
  if (static_cast<int>(digits.size()) < width) out.append(width - digits.size(), '0');
  out += digits;
}

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool is_blank(std::string_view text) { return is_valid_utf8(text) && trim_unicode_whitespace(text).empty(); }

// Counts UTF-16 code units; bytes that are not UTF-8 count as one unit each.
size_t utf16_units(std::string_view text) {
  size_t units = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++units;
    if (c >= 0xF0) ++units;
  }
  return units;
}

bool append_token(std::string& out, std::string_view run, const LocalFields& fields, int32_t offset_minutes) {
  if (run == "yyyy") {
    append_padded(out, fields.year, 4);
  } else if (run == "MM") {
    append_padded(out, fields.month, 2);
  } else if (run == "dd") {
    append_padded(out, fields.day, 2);
  } else if (run == "HH") {
    append_padded(out, fields.hour, 2);
  } else if (run == "mm") {
    append_padded(out, fields.minute, 2);
  } else if (run == "ss") {
    append_padded(out, fields.second, 2);
  } else if (run == "fff") {
    append_padded(out, fields.millisecond, 3);
  } else if (run == "zzz") {
    const int32_t magnitude = offset_minutes < 0 ? -offset_minutes : offset_minutes;
    out.push_back(offset_minutes < 0 ? '-' : '+');
    append_padded(out, magnitude / 60, 2);
    out.push_back(':');
    append_padded(out, magnitude % 60, 2);
  } else {
    return false;
  }
  return true;
}

struct BracePlaceholder {
  size_t start;                         // of "{{"
  size_t end;                           // after "}}"
  std::string_view name;
  std::optional<std::string_view> argument;
};

// The next brace placeholder at or after `from`, if any.
std::optional<BracePlaceholder> next_brace_placeholder(std::string_view text, size_t from) {
  const size_t open = text.find("{{", from);
  if (open == std::string_view::npos) return std::nullopt;
  const size_t close = text.find("}}", open + 2);
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view body = text.substr(open + 2, close - open - 2);
  BracePlaceholder placeholder{open, close + 2, body, std::nullopt};
  if (const size_t colon = body.find(':'); colon != std::string_view::npos) {
    placeholder.name = body.substr(0, colon);
    placeholder.argument = body.substr(colon + 1);
  }
  return placeholder;
}

std::string_view chosen_pattern(SmartPlaceholderKind kind, const std::optional<std::string_view>& argument) {
  if (argument && !is_blank(*argument)) return *argument;
  return kind == SmartPlaceholderKind::Date ? kDefaultDatePattern : kDefaultTimePattern;
}

struct DateTag {
  size_t start;          // of "<date>"
  size_t end;            // after "</date>"
  std::string_view pattern;
};

std::optional<DateTag> next_date_tag(std::string_view text, std::string_view lowered, size_t from) {
  constexpr std::string_view kOpen = "<date>";
  constexpr std::string_view kClose = "</date>";
  const size_t open = lowered.find(kOpen, from);
  if (open == std::string_view::npos) return std::nullopt;
  const size_t close = lowered.find(kClose, open + kOpen.size());
  if (close == std::string_view::npos) return std::nullopt;
  return DateTag{open, close + kClose.size(), text.substr(open + kOpen.size(), close - open - kOpen.size())};
}

template <typename T>
void record_once(std::vector<T>& list, T value) {
  for (const T& existing : list) {
    if (existing == value) return;
  }
  list.push_back(value);
}

const LocalMoment kCheckMoment{};

}  // namespace

LocalMoment current_local_moment() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  const time_t seconds = now.tv_sec;
  ::localtime_r(&seconds, &local);
  return LocalMoment{int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1'000'000,
                     static_cast<int32_t>(local.tm_gmtoff / 60)};
}

LocalMoment local_moment_from_fields(int year, int month, int day, int hour, int minute, int second,
                                     int millisecond, int32_t utc_offset_minutes) {
  const int64_t local_ms = days_from_civil(year, month, day) * 86'400'000 + int64_t{hour} * 3'600'000 +
                           int64_t{minute} * 60'000 + int64_t{second} * 1000 + millisecond;
  return LocalMoment{local_ms - int64_t{utc_offset_minutes} * 60'000, utc_offset_minutes};
}

std::expected<std::string, DateTagError> format_date_pattern(const LocalMoment& moment, std::string_view pattern) {
  const LocalFields fields = local_fields(moment);
  std::string out;
  size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (c == '\'' || c == '"') {
      size_t j = i + 1;
      bool closed = false;
      while (j < pattern.size()) {
        if (pattern[j] == c) {
          closed = true;
          break;
        }
        if (pattern[j] == '\\') {
          if (j + 1 >= pattern.size()) break;
          ++j;
        }
        out.push_back(pattern[j]);
        ++j;
      }
      if (!closed) return std::unexpected(DateTagError::InvalidDatePattern);
      i = j + 1;
      continue;
    }
    if (c == '\\') {
      if (i + 1 >= pattern.size()) return std::unexpected(DateTagError::InvalidDatePattern);
      out.push_back(pattern[i + 1]);
      i += 2;
      continue;
    }
    size_t run_end = i + 1;
    while (run_end < pattern.size() && pattern[run_end] == c) ++run_end;
    const std::string_view run = pattern.substr(i, run_end - i);
    if (is_ascii_letter(c)) {
      if (!append_token(out, run, fields, moment.utc_offset_minutes)) {
        return std::unexpected(DateTagError::InvalidDatePattern);
      }
    } else {
      out += run;
    }
    i = run_end;
  }
  return out;
}

std::optional<SmartPlaceholderKind> smart_placeholder_kind(std::string_view name) {
  struct Entry {
    SmartPlaceholderKind kind;
    std::string_view name;
  };
  static constexpr std::array<Entry, 10> kNames = {{
      {SmartPlaceholderKind::Date, "DATE"},
      {SmartPlaceholderKind::Date, "日付"},
      {SmartPlaceholderKind::Time, "TIME"},
      {SmartPlaceholderKind::Time, "時刻"},
      {SmartPlaceholderKind::Time, "時間"},
      {SmartPlaceholderKind::Clipboard, "CLIPBOARD"},
      {SmartPlaceholderKind::Input, "INPUT"},
      {SmartPlaceholderKind::Input, "入力"},
      {SmartPlaceholderKind::Cursor, "CURSOR"},
      {SmartPlaceholderKind::Cursor, "カーソル"},
  }};
  if (name.size() < 16) {
    for (const Entry& entry : kNames) {
      if (equals_ignoring_ascii_case(name, entry.name)) return entry.kind;
    }
    return std::nullopt;
  }
  if (name == kClipboardAliasExact) return SmartPlaceholderKind::Clipboard;
  return std::nullopt;
}

std::expected<std::string, DateTagError> render_date_tags(std::string_view text, const LocalMoment& moment) {
  const std::string lowered = ascii_lowercase(text);
  std::string out;
  size_t position = 0;
  while (auto tag = next_date_tag(text, lowered, position)) {
    out += text.substr(position, tag->start - position);
    auto formatted = RARARODAR_TRY(format_date_pattern(moment, tag->pattern));
    out += formatted;
    if (out.size() > kMaxSmartSnippetOutputBytes) return std::unexpected(DateTagError::OutputTooLong);
    position = tag->end;
  }
  out += text.substr(position);
  if (out.size() > kMaxSmartSnippetOutputBytes) return std::unexpected(DateTagError::OutputTooLong);
  return out;
}

namespace {
// A date fault ends the expansion with the error of the same value.
SmartSnippetFailed failed_with(DateTagError error) {
  return SmartSnippetFailed{static_cast<SmartSnippetError>(std::to_underlying(error))};
}
}  // namespace

SmartSnippetExpansion expand_smart_snippet(std::string_view text, const SmartSnippetContext& context) {
  if (text.size() > kMaxSmartSnippetInputBytes) return SmartSnippetFailed{SmartSnippetError::TextTooLong};
  auto dated = render_date_tags(text, context.now);
  if (!dated) return failed_with(dated.error());
  const std::string_view source = *dated;

  std::string out;
  std::optional<size_t> caret;
  size_t position = 0;
  size_t count = 0;
  while (auto placeholder = next_brace_placeholder(source, position)) {
    out += source.substr(position, placeholder->start - position);
    position = placeholder->end;
    if (++count > kMaxSmartSnippetPlaceholders) return SmartSnippetFailed{SmartSnippetError::TooManyPlaceholders};
    const auto kind = smart_placeholder_kind(placeholder->name);
    if (!kind) {
      out += source.substr(placeholder->start, placeholder->end - placeholder->start);
    } else {
      switch (*kind) {
        case SmartPlaceholderKind::Date:
        case SmartPlaceholderKind::Time: {
          auto formatted = format_date_pattern(context.now, chosen_pattern(*kind, placeholder->argument));
          if (!formatted) return failed_with(formatted.error());
          out += *formatted;
          break;
        }
        case SmartPlaceholderKind::Clipboard:
          if (!context.clipboard) return SmartSnippetFailed{context.clipboard.error()};
          out += *context.clipboard;
          break;
        case SmartPlaceholderKind::Input:
          if (context.input.empty()) return SmartSnippetNeedsInput{};
          out += context.input;
          break;
        case SmartPlaceholderKind::Cursor:
          if (!caret) caret = utf16_units(out);
          break;
        case SmartPlaceholderKind::DateTag:
          break;
      }
    }
    if (out.size() > kMaxSmartSnippetOutputBytes) return SmartSnippetFailed{SmartSnippetError::OutputTooLong};
  }
  out += source.substr(position);
  if (out.size() > kMaxSmartSnippetOutputBytes) return SmartSnippetFailed{SmartSnippetError::OutputTooLong};
  return SmartSnippetExpanded{std::move(out), caret};
}

std::optional<std::string> find_smart_snippet_placeholders(std::string_view text) {
  size_t position = 0;
  while (auto placeholder = next_brace_placeholder(text, position)) {
    position = placeholder->end;
    if (smart_placeholder_kind(placeholder->name) != SmartPlaceholderKind::Input) continue;
    if (placeholder->argument && !is_blank(*placeholder->argument)) return std::string(*placeholder->argument);
    return std::string(kDefaultInputLabel);
  }
  return std::nullopt;
}

SmartSnippetAnalysis analyze_smart_snippet(std::string_view text) {
  SmartSnippetAnalysis analysis;
  if (text.size() > kMaxSmartSnippetInputBytes) {
    analysis.problems.push_back(SmartSnippetProblem::TextTooLong);
    return analysis;
  }
  const std::string lowered = ascii_lowercase(text);
  size_t position = 0;
  while (auto tag = next_date_tag(text, lowered, position)) {
    record_once(analysis.kinds, SmartPlaceholderKind::DateTag);
    if (tag->pattern.empty() || !format_date_pattern(kCheckMoment, tag->pattern)) {
      record_once(analysis.problems, SmartSnippetProblem::InvalidDatePattern);
    }
    position = tag->end;
  }

  position = 0;
  size_t count = 0;
  while (auto placeholder = next_brace_placeholder(text, position)) {
    position = placeholder->end;
    if (++count > kMaxSmartSnippetPlaceholders) {
      record_once(analysis.problems, SmartSnippetProblem::TooManyPlaceholders);
      break;
    }
    const auto kind = smart_placeholder_kind(placeholder->name);
    if (!kind) {
      record_once(analysis.problems, SmartSnippetProblem::UnknownName);
      continue;
    }
    record_once(analysis.kinds, *kind);
    if ((*kind == SmartPlaceholderKind::Date || *kind == SmartPlaceholderKind::Time) &&
        !format_date_pattern(kCheckMoment, chosen_pattern(*kind, placeholder->argument))) {
      record_once(analysis.problems, SmartSnippetProblem::InvalidDatePattern);
    }
  }
  return analysis;
}

}  // namespace rararodar
