#include "transform/color_code.h"

#include "common/try.h"

#include "common/ascii.h"
#include "common/text_trim.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace rararodar {
namespace {

[[nodiscard]] ColorComponentStep read_component(std::string_view component) {
  component = trim_unicode_whitespace(component);
  if (component.empty()) return std::unexpected(ComponentErrorKind::Empty);
  if (component == "+" || component == "-") return std::unexpected(ComponentErrorKind::InvalidDigit);
  if (component.front() == '+') component.remove_prefix(1);
  unsigned value = 0;
  for (const char c : component) {
    const bool digit = c >= '0' && c <= '9';
    if (value * 10 > 255) return std::unexpected(digit ? ComponentErrorKind::TooLarge : ComponentErrorKind::InvalidDigit);
    if (!digit) return std::unexpected(ComponentErrorKind::InvalidDigit);
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > 255) return std::unexpected(ComponentErrorKind::TooLarge);
  }
  return static_cast<uint8_t>(value);
}


[[nodiscard]] std::expected<std::array<uint8_t, 3>, std::string> read_hex_color(std::string_view code) {
  if (code.starts_with('#')) code.remove_prefix(1);
  std::string digits;
  if (code.size() == 3) {
    for (const char c : code) digits.append(2, c);
  } else {
    digits = code;
  }
  if (digits.size() != 6) return std::unexpected(std::string("invalid_color"));
  std::array<uint8_t, 3> rgb{};
  for (size_t i = 0; i < 3; ++i) {
    const char high = digits[2 * i], low = digits[2 * i + 1];
    if (!is_hex_digit(high) || !is_hex_digit(low)) return std::unexpected(std::string("invalid_color"));
    rgb[i] = static_cast<uint8_t>(hex_digit_value(high) << 4 | hex_digit_value(low));
  }
  return rgb;
}

[[nodiscard]] std::expected<std::array<uint8_t, 3>, std::string> read_rgb_function(std::string_view text) {
  constexpr std::string_view prefix = "rgb(";
  if (text.size() <= prefix.size() || !text.starts_with(prefix) || !text.ends_with(')')) {
    return std::unexpected(std::string("invalid_color"));
  }
  const auto values = read_color_components(text.substr(prefix.size(), text.size() - prefix.size() - 1));
  if (!values || values->size() != 3) return std::unexpected(std::string("invalid_color"));
  return std::array<uint8_t, 3>{(*values)[0], (*values)[1], (*values)[2]};
}

// Half away from zero, as roundf does.
int round_to_int(float value) { return static_cast<int>(std::round(value)); }

}  // namespace

std::optional<ColorComponentStep> ColorComponentSequence::next() {
  if (finished_) return std::nullopt;
  const size_t comma = rest_.find(',');
  std::string_view component = rest_;
  if (comma == std::string_view::npos) {
    finished_ = true;
  } else {
    component = rest_.substr(0, comma);
    rest_.remove_prefix(comma + 1);
  }
  ColorComponentStep step = read_component(component);
  if (!step) finished_ = true;
  return step;
}

std::expected<std::vector<uint8_t>, ComponentErrorKind> read_color_components(std::string_view inner_text) {
  std::vector<uint8_t> values;
  ColorComponentSequence sequence(inner_text);
  while (auto step = sequence.next()) values.push_back(RARARODAR_TRY(std::move(*step)));
  return values;
}

TextResult convert_color(std::string_view text) {
  const std::string_view trimmed = trim_unicode_whitespace(text);
  if (trimmed.empty()) return std::unexpected(std::string("invalid_color"));
  const bool hex = trimmed.starts_with('#') || trimmed.size() == 3 || trimmed.size() == 6;
  const auto rgb = RARARODAR_TRY(hex ? read_hex_color(trimmed) : read_rgb_function(trimmed));
  return format_color_report(rgb[0], rgb[1], rgb[2]);
}

std::string format_color_report(uint8_t red, uint8_t green, uint8_t blue) {
  const float r = static_cast<float>(red) / 255.0f;
  const float g = static_cast<float>(green) / 255.0f;
  const float b = static_cast<float>(blue) / 255.0f;
  const float max = std::max({r, g, b});
  const float min = std::min({r, g, b});
  const float lightness = (max + min) * 0.5f;
  float hue = 0.0f;
  float saturation = 0.0f;
  if (max != min) {
    const float d = max - min;
    saturation = lightness > 0.5f ? d / (2.0f - max - min) : d / (max + min);
    if (max == r) {
      hue = (g - b) / d + (g < b ? 6.0f : 0.0f);
    } else if (max == g) {
      hue = (b - r) / d + 2.0f;
    } else {
      hue = (r - g) / d + 4.0f;
    }
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "HEX: #";
  for (const uint8_t channel : {red, green, blue}) {
    out.push_back(kHex[channel >> 4]);
    out.push_back(kHex[channel & 0x0F]);
  }
  out += "\nRGB: rgb(" + std::to_string(red) + ", " + std::to_string(green) + ", " + std::to_string(blue) + ")";
  out += "\nHSL: hsl(" + std::to_string(round_to_int(hue / 6.0f * 360.0f)) + ", " +
         std::to_string(round_to_int(saturation * 100.0f)) + "%, " + std::to_string(round_to_int(lightness * 100.0f)) +
         "%)";
  return out;
}

}  // namespace rararodar
