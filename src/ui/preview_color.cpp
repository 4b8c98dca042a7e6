/*
 * Recognises a text that is, as a whole, one colour, and gives its three channels. The first
 * characters choose the form, and a text that starts like one form but breaks its rules gives
 * nothing instead of being tried as another. Hex and HSL are read here, with HSL going through
 * splitting, number reading, range checks and conversion; the parts of rgb() are read by the
 * shared colour code helper.
 */
#include "ui/preview_color.h"

#include "common/ascii.h"
#include "common/text_trim.h"
#include "transform/color_code.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace rararodar {
namespace {

// Takes the digits after the "#". A single digit stands for itself doubled, which is a
// multiplication by 17: "f80" gives 255, 136, 0, the same as "ff8800". Lengths of 4 and 8, the
// forms with alpha, are refused.
std::optional<PreviewColor> read_hex(std::string_view digits) {
  if (digits.size() != 3 && digits.size() != 6) return std::nullopt;
  if (!std::ranges::all_of(digits, [](char c) { return is_hex_digit(c); })) return std::nullopt;
  const auto channel = [&](size_t i) {
    if (digits.size() == 3) return static_cast<uint8_t>(hex_digit_value(digits[i]) * 17);
    return static_cast<uint8_t>(hex_digit_value(digits[2 * i]) << 4 | hex_digit_value(digits[2 * i + 1]));
  };
  return PreviewColor{channel(0), channel(1), channel(2)};
}

// The prefix includes the opening parenthesis and must match exactly, so "HSL(" or "hsl (" is
// refused. "rgb()" gives an empty view, not a failure.
std::optional<std::string_view> function_inside(std::string_view text, std::string_view prefix) {
  if (!text.starts_with(prefix) || !text.ends_with(')') || text.size() < prefix.size() + 1) return std::nullopt;
  return text.substr(prefix.size(), text.size() - prefix.size() - 1);
}

// Empty parts are kept: an empty text gives one part and "1,,2" gives three, so the caller's count
// check sees stray commas.
std::vector<std::string_view> split_parts(std::string_view inside) {
  std::vector<std::string_view> parts;
  for (;;) {
    const size_t comma = inside.find(',');
    parts.push_back(trim_unicode_whitespace(inside.substr(0, comma)));
    if (comma == std::string_view::npos) return parts;
    inside.remove_prefix(comma + 1);
  }
}

// Digits with an optional fraction ("50", "33.5"); no sign, exponent or blank.
std::optional<double> read_decimal(std::string_view text) {
  double value = 0;
  size_t i = 0;
  size_t whole_digits = 0;
  for (; i < text.size() && is_ascii_digit(text[i]); ++i, ++whole_digits) value = value * 10 + (text[i] - '0');
  if (i < text.size() && text[i] == '.') {
    ++i;
    double scale = 0.1;
    size_t fraction_digits = 0;
    for (; i < text.size() && is_ascii_digit(text[i]); ++i, ++fraction_digits, scale /= 10) {
      value += (text[i] - '0') * scale;
    }
    // A point needs digits after it: "5." is refused here, and ".5" below for having none before
    // it.
    if (fraction_digits == 0) return std::nullopt;
  }
  if (whole_digits == 0 || i != text.size()) return std::nullopt;
  return value;
}

std::optional<double> read_percent(std::string_view text) {
  if (!text.ends_with('%')) return std::nullopt;
  return read_decimal(text.substr(0, text.size() - 1));
}

// Rounds to the nearest step, so 0.5 becomes 128; the clamp keeps the cast in range when the sums
// stray slightly past 0 or 1.
uint8_t to_channel(double value) {
  return static_cast<uint8_t>(std::clamp(std::round(value * 255.0), 0.0, 255.0));
}

// `c` is the spread between the largest and smallest channel, `x` the middle one and `m` the
// amount added to all three. For 210, 50, 40: l = 0.4, c = 0.4, h = 3.5, x = 0.2 and m = 0.2, so
// sector 3 gives 0.2, 0.4, 0.6, or 51, 102, 153.
PreviewColor hsl_to_rgb(double hue, double saturation, double lightness) {
  const double l = lightness / 100.0;
  const double c = (1.0 - std::abs(2.0 * l - 1.0)) * saturation / 100.0;
  const double h = hue / 60.0;
  const double x = (1.0 - std::abs(std::fmod(h, 2.0) - 1.0)) * c;
  // A hue of exactly 360 makes h = 6 and x = 0, so it lands here and gives the same colour as hue
  // 0.
  double r = c, g = 0, b = x;  // sectors 5 and 6
  switch (static_cast<int>(h)) {
    case 0: r = c, g = x, b = 0; break;
    case 1: r = x, g = c, b = 0; break;
    case 2: r = 0, g = c, b = x; break;
    case 3: r = 0, g = x, b = c; break;
    case 4: r = x, g = 0, b = c; break;
    default: break;
  }
  const double m = l - c / 2.0;
  return {to_channel(r + m), to_channel(g + m), to_channel(b + m)};
}

std::optional<PreviewColor> read_hsl(std::string_view inside) {
  const auto parts = split_parts(inside);
  if (parts.size() != 3) return std::nullopt;
  const auto hue = read_decimal(parts[0]);
  const auto saturation = read_percent(parts[1]);
  const auto lightness = read_percent(parts[2]);
  if (!hue || !saturation || !lightness) return std::nullopt;
  // Only upper limits need a check, because read_decimal accepts no sign.
  if (*hue > 360 || *saturation > 100 || *lightness > 100) return std::nullopt;
  return hsl_to_rgb(*hue, *saturation, *lightness);
}

}  // namespace

std::optional<PreviewColor> detect_preview_color(std::string_view text) {
  if (text.starts_with('#')) return read_hex(text.substr(1));
  if (const auto inside = function_inside(text, "rgb(")) {
    const auto values = read_color_components(*inside);
    if (!values || values->size() != 3) return std::nullopt;
    return PreviewColor{(*values)[0], (*values)[1], (*values)[2]};
  }
  if (const auto inside = function_inside(text, "hsl(")) return read_hsl(*inside);
  return std::nullopt;
}

}  // namespace rararodar
