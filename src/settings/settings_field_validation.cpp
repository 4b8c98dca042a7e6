/*
 * Checks the values of the settings record against the rules attached to its field descriptions.
 * validate_settings_fields visits the fields in the order their checks ask for, and overloads of
 * check_value, picked by the member's type, apply the rule. The text, port and URL checks are also
 * usable alone.
 */
#include "settings/settings_field_validation.h"

#include "common/text_trim.h"
#include "common/try.h"
#include "common/utf.h"

namespace rararodar {

namespace {

bool in_range(uint64_t value, uint64_t low, uint64_t high) { return value >= low && value <= high; }

[[nodiscard]] std::expected<void, SettingsError> fail(std::string_view name) {
  return std::unexpected(SettingsError::invalid_value(std::string(name)));
}

}  // namespace

std::expected<void, SettingsError> check_settings_text(std::string_view name, std::string_view text, size_t max_bytes,
                                                       bool allow_blank) {
  // The limit counts bytes, not characters. UTF-8 is checked before the trimming and
  // control-character tests, which read the text as Unicode.
  if (text.size() > max_bytes || !is_valid_utf8(text)) return fail(name);
  if (!allow_blank && trim_unicode_whitespace(text).empty()) return fail(name);
  if (contains_control_character(text)) return fail(name);
  return {};
}

bool parse_port_number(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);  // one leading plus sign is allowed
  if (text.empty()) return false;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint32_t>(c - '0');
    // Testing inside the loop keeps `value` from overflowing on long input: it is at most 65535
    // before each step, so at most 655359 after. "65536" stops at its last digit, while "0080"
    // gives 80.
    if (value > 65535) return false;
  }
  // Zero passes the loop and is refused here.
  return value >= 1;
}

bool is_valid_http_base_url(std::string_view text) {
  std::string_view rest;
  if (text.starts_with("http://")) {
    rest = text.substr(7);
  } else if (text.starts_with("https://")) {
    rest = text.substr(8);
  } else {
    return false;
  }
  if (rest.empty() || !is_valid_utf8(text) || contains_unicode_whitespace(text)) return false;
  if (text.find_first_of("#?@\\") != std::string_view::npos) return false;

  std::string_view authority = rest.substr(0, rest.find('/'));
  if (authority.empty()) return false;

  // Brackets come first because the literal itself contains colons. In "[::1]:8080" the bracket
  // closes at index 4 and ":8080" remains for the port check.
  if (authority.front() == '[') {
    size_t close = authority.find(']');
    // An index of 1 means empty brackets, "[]".
    if (close == std::string_view::npos || close < 2) return false;
    std::string_view after = authority.substr(close + 1);
    if (after.empty()) return true;
    return after.front() == ':' && parse_port_number(after.substr(1));
  }
  size_t colon = authority.find(':');
  if (colon == std::string_view::npos) return true;
  // Splits at the first colon, so "a:b:80" fails with the port text "b:80". A colon at index 0
  // means there is no host.
  return colon > 0 && parse_port_number(authority.substr(colon + 1));
}

namespace {

[[nodiscard]] std::expected<void, SettingsError> check_value(std::string_view name, const SettingsCheck& check,
                                               const std::string& value) {
  switch (check.rule) {
    case SettingsCheck::Rule::Text: return check_settings_text(name, value, check.high, check.allow_blank);
    case SettingsCheck::Rule::NoNul:
      if (value.find('\0') != std::string::npos) return fail(name);
      return {};
    case SettingsCheck::Rule::HttpBaseUrl:
      // Applies the size, UTF-8 and control-character limits before the URL is taken apart; blank
      // text is never allowed under this rule.
      RARARODAR_TRY(check_settings_text(name, value, check.high, false));
      if (!is_valid_http_base_url(value)) return fail(name);
      return {};
    default: return {};
  }
}

[[nodiscard]] std::expected<void, SettingsError> check_value(std::string_view name, const SettingsCheck& check, uint64_t value) {
  switch (check.rule) {
    case SettingsCheck::Rule::AtMost:
      if (value > check.high) return fail(name);
      return {};
    case SettingsCheck::Rule::InRange:
      if (!in_range(value, check.low, check.high)) return fail(name);
      return {};
    default: return {};
  }
}

// Flags and choices have no check beyond their reading.
template <typename T>
[[nodiscard]] std::expected<void, SettingsError> check_value(std::string_view, const SettingsCheck&, const T&) {
  return {};
}

}  // namespace

std::expected<void, SettingsError> validate_settings_fields(const AppSettings& s) {
  std::expected<void, SettingsError> checked = {};
  // One pass over all fields per order number, which makes the first reported error independent of
  // the declaration order across numbers. A field whose order is 0 or above the last is never
  // checked. The last order must stay below 255, or the uint8_t counter would wrap and the loop
  // not end.
  for (uint8_t order = 1; order <= kLastSettingsCheckOrder && checked; ++order) {
    for_each_settings_field([&](const auto& field) {
      if (!checked || field.check.order != order) return;
      // Fields of a group report the group's name, so a bad member of "WindowSize" is reported
      // under that name and not its own key.
      checked = check_value(field.check.group.empty() ? field.key : field.check.group, field.check, s.*field.member);
    });
  }
  return checked;
}

}  // namespace rararodar
