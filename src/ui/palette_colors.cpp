#include "ui/palette_colors.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rararodar {
namespace {

double srgb_to_linear(double c) {
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double linear_to_srgb(double c) {
  return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

}  // namespace

QColor default_accent(bool dark) {
  return dark ? QColor(0x60, 0xCD, 0xFF) : QColor(0x00, 0x5F, 0xB8);
}

Oklch to_oklch(const QColor& color) {
  const double r = srgb_to_linear(color.redF());
  const double g = srgb_to_linear(color.greenF());
  const double b = srgb_to_linear(color.blueF());
  const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  const double lightness = 0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s;
  const double a = 1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s;
  const double bb = 0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s;
  double hue = std::atan2(bb, a) * 180.0 / std::numbers::pi;
  if (hue < 0) hue += 360.0;
  return {lightness, std::hypot(a, bb), hue};
}

QColor from_oklch(const Oklch& color) {
  const double radians = color.hue * std::numbers::pi / 180.0;
  const double a = color.chroma * std::cos(radians);
  const double b = color.chroma * std::sin(radians);
  const double l = std::pow(color.lightness + 0.3963377774 * a + 0.2158037573 * b, 3);
  const double m = std::pow(color.lightness - 0.1055613458 * a - 0.0638541728 * b, 3);
  const double s = std::pow(color.lightness - 0.0894841775 * a - 1.2914855480 * b, 3);
  const double r = 4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s;
  const double g = -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s;
  const double bl = -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s;
  auto channel = [](double linear) { return std::clamp(linear_to_srgb(std::clamp(linear, 0.0, 1.0)), 0.0, 1.0); };
  return QColor::fromRgbF(static_cast<float>(channel(r)), static_cast<float>(channel(g)),
                          static_cast<float>(channel(bl)), 1.0f);
}

QColor adapt_accent(const QColor& default_accent, const std::optional<QColor>& system_accent) {
  if (!system_accent || !system_accent->isValid() || system_accent->alpha() == 0) return default_accent;
  const Oklch system = to_oklch(*system_accent);
  const Oklch base = to_oklch(default_accent);
  const QColor adapted = from_oklch({std::clamp(base.lightness, 0.0, 1.0), system.chroma, system.hue});
  // Round through 8-bit channels so equal inputs give equal colours everywhere.
  return QColor(adapted.red(), adapted.green(), adapted.blue());
}

PaletteColors palette_colors(bool dark, const std::optional<QColor>& system_accent) {
  return {
      .accent = adapt_accent(default_accent(dark), system_accent),
      .accent_foreground = dark ? QColor(0x00, 0x00, 0x00) : QColor(0xFF, 0xFF, 0xFF),
      .text = dark ? QColor(0xFF, 0xFF, 0xFF) : QColor(0x00, 0x00, 0x00, 0xE6),
      .surface = dark ? QColor(0x2B, 0x2B, 0x2B) : QColor(0xFF, 0xFF, 0xFF),
      .border = dark ? QColor(0x55, 0x55, 0x55) : QColor(0xC8, 0xC8, 0xC8),
  };
}

}  // namespace rararodar
