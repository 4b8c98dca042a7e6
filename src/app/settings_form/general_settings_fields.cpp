#include "app/settings_form/general_settings_fields.h"

#include "app/settings_form/settings_form_values.h"
#include "common/text_trim.h"

namespace rararodar::setting_text {

namespace {

std::string trimmed(std::string_view text) { return std::string(trim_unicode_whitespace(text)); }

// The general refusal: the status line asks to check the input without naming a field.
FieldRefusal general_refusal() { return {}; }

FieldRefusal range_refusal(std::string_view label, int64_t low, int64_t high) {
  return {"保存できません。" + std::string(label) + "は" + std::to_string(low) + "から" + std::to_string(high) +
          "の範囲で入力してください。"};
}

}  // namespace

FieldRead<std::string> Trimmed::read(const std::string& edited, const std::string&) const { return trimmed(edited); }

FieldRead<bool> Flag::read(bool edited, bool) const { return edited; }

FieldRead<bool> OnOff::read(const std::string& edited, const std::string&) const {
  const std::string text = trimmed(edited);
  if (text != "On" && text != "Off") return std::unexpected(general_refusal());
  return text == "On";
}

FieldRead<ThemeMode> Theme::read(const std::string& edited, const std::string&) const {
  auto mode = parse_theme_mode(trimmed(edited));
  if (!mode) return std::unexpected(general_refusal());
  return *mode;
}

FieldRead<uint64_t> Count::read(const std::string& edited, const std::string&) const {
  auto value = parse_form_integer(edited);
  if (!value) return std::unexpected(general_refusal());
  return static_cast<uint64_t>(*value);
}

FieldRead<uint64_t> Bounded::read(const std::string& edited, const std::string&) const {
  auto value = parse_form_integer(edited);
  if (!value || *value < low || *value > high) return std::unexpected(range_refusal(label, low, high));
  return static_cast<uint64_t>(*value);
}

std::string Seconds::show(uint64_t value) const { return duration_seconds_text(value); }

FieldRead<uint64_t> Seconds::read(const std::string& edited, const std::string& saved) const {
  if (edited == saved) return std::optional<uint64_t>();
  auto milliseconds = parse_duration_seconds(edited);
  if (!milliseconds || *milliseconds < static_cast<uint64_t>(low) * 1000 ||
      *milliseconds > static_cast<uint64_t>(high) * 1000) {
    return std::unexpected(range_refusal(label, low, high));
  }
  return *milliseconds;
}

}  // namespace rararodar::setting_text
