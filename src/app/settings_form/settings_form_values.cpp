#include "app/settings_form/settings_form_values.h"

#include <algorithm>
#include <charconv>

#include "common/text_trim.h"

namespace rararodar {

namespace {

bool all_digits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<int64_t> parse_form_integer(std::string_view text) {
  text = trim_unicode_whitespace(text);
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  if (!all_digits(text)) return std::nullopt;
  // Read with the sign so that the most negative value fits.
  std::string signed_text = (negative ? "-" : "") + std::string(text);
  int64_t value = 0;
  const auto [end, error] = std::from_chars(signed_text.data(), signed_text.data() + signed_text.size(), value);
  if (error != std::errc() || end != signed_text.data() + signed_text.size()) return std::nullopt;
  return value;
}

std::string duration_seconds_text(uint64_t milliseconds) {
  std::string text = std::to_string(milliseconds / 1000);
  if (const uint64_t fraction = milliseconds % 1000; fraction != 0) {
    std::string digits = std::to_string(fraction);
    digits.insert(0, 3 - digits.size(), '0');
    while (digits.back() == '0') digits.pop_back();
    text += "." + digits;
  }
  return text;
}

std::optional<uint64_t> parse_duration_seconds(std::string_view text) {
  text = trim_unicode_whitespace(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  if (!all_digits(whole) || (dot != std::string_view::npos && (!all_digits(fraction) || fraction.size() > 3))) {
    return std::nullopt;
  }
  if (whole.size() > 12) return std::nullopt;
  uint64_t seconds = 0;
  std::from_chars(whole.data(), whole.data() + whole.size(), seconds);
  std::string padded(fraction);
  padded.append(3 - padded.size(), '0');
  uint64_t milliseconds = 0;
  std::from_chars(padded.data(), padded.data() + padded.size(), milliseconds);
  return seconds * 1000 + milliseconds;
}

}  // namespace rararodar
