/*
 * Holds the light and dark shades of the palette roles and fits a system accent to the palette.
 * palette_color uses the role's number as an index into kShades, which relies on the order that
 * the static_assert checks. adapt_accent takes both accents through to_oklch, joins the default's
 * lightness with the system's chroma and hue, and returns through from_oklch. The matrices work on
 * linear light, so both conversions pass through the sRGB curve functions.
 */
#include "ui/palette_colors.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

namespace rararodar {
namespace {

// Takes a channel from 0 to 1; 0.5 gives about 0.214, and linear_to_srgb turns that back into 0.5.
// Near black the curve is a straight line.
double srgb_to_linear(double c) {
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double linear_to_srgb(double c) {
  return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

// Light shade first, then dark, each as 0xAARRGGBB: 0xB3FFFFFF is white at 179/255, about 70
// percent opaque. A new role needs its row at the same position as in the enum.
constexpr PaletteShade kShades[] = {
    {PaletteRole::window, "window", 0xFFF0F0F0, 0xFF202020},
    {PaletteRole::surface, "surface", 0xFFFFFFFF, 0xFF2B2B2B},
    {PaletteRole::inset, "inset", 0xFFFAFAFA, 0xFF1C1C1C},
    {PaletteRole::control_fill, "control_fill", 0xB3FFFFFF, 0x0FFFFFFF},
    {PaletteRole::button, "button", 0xFFE8E8E8, 0xFF3B3B3B},
    {PaletteRole::button_hover, "button_hover", 0xFFDDDDDD, 0xFF484848},
    {PaletteRole::button_pressed, "button_pressed", 0xFFD0D0D0, 0xFF303030},
    {PaletteRole::border, "border", 0xFFC8C8C8, 0xFF555555},
    {PaletteRole::subtle_border, "subtle_border", 0x73000000, 0x14FFFFFF},
    {PaletteRole::frame, "frame", 0xFFD0D0D0, 0xFF3C3C3C},
    {PaletteRole::outline, "outline", 0xFF707070, 0xFF9A9A9A},
    {PaletteRole::text, "text", 0xE6000000, 0xFFFFFFFF},
    {PaletteRole::muted_text, "muted_text", 0xFF5D5D5D, 0xFFC0C0C0},
    {PaletteRole::disabled_text, "disabled_text", 0xFF777777, 0xFF888888},
    {PaletteRole::disabled_fill, "disabled_fill", 0xFF9E9E9E, 0xFF9E9E9E},
    {PaletteRole::accent_foreground, "accent_foreground", 0xFFFFFFFF, 0xFF000000},
    {PaletteRole::mark, "mark", 0xFFFFFFFF, 0xFFFFFFFF},
    {PaletteRole::danger, "danger", 0xFFB42318, 0xFFFFB4AB},
    {PaletteRole::error, "error", 0xFFC42B1C, 0xFFC42B1C},
    {PaletteRole::success, "success", 0xFF107C10, 0xFF107C10},
    {PaletteRole::warning, "warning", 0xFF9D5D00, 0xFFF7C95C},
    {PaletteRole::warning_surface, "warning_surface", 0xFFFFF4CE, 0xFF433519},
    {PaletteRole::info, "info", 0xFF009CC7, 0xFF009CC7},
    {PaletteRole::backdrop, "backdrop", 0x66000000, 0x66000000},
    {PaletteRole::editor_field, "editor_field", 0xFFFFFFFF, 0xFF1C1C1C},
    {PaletteRole::editor_text, "editor_text", 0xFF000000, 0xFFFFFFFF},
    {PaletteRole::editor_border, "editor_border", 0xFF8A8A8A, 0xFF6B6B6B},
    {PaletteRole::editor_focus, "editor_focus", 0xFF0066FF, 0xFF60CDFF},
    {PaletteRole::editor_placeholder, "editor_placeholder", 0xFF767676, 0xFF9A9A9A},
    {PaletteRole::syntax_string, "syntax_string", 0xFFCE9178, 0xFFCE9178},
    {PaletteRole::syntax_number, "syntax_number", 0xFF6A9955, 0xFF6A9955},
    {PaletteRole::syntax_keyword, "syntax_keyword", 0xFF569CD6, 0xFF569CD6},
};

constexpr bool in_role_order() {
  for (std::size_t i = 0; i < std::size(kShades); ++i) {
    if (static_cast<std::size_t>(kShades[i].role) != i) return false;
  }
  // The loop alone would accept a table that stops early, so the last row must also be the last
  // role. A row added after it has to be named here.
  return kShades[std::size(kShades) - 1].role == PaletteRole::syntax_keyword;
}
static_assert(in_role_order(), "one row per role, in the order of PaletteRole");

}  // namespace

// The span looks into a static table, so it stays valid for the whole run.
std::span<const PaletteShade> palette_shades() { return kShades; }

QColor palette_color(PaletteRole role, bool dark) {
  const PaletteShade& shade = kShades[static_cast<std::size_t>(role)];
  return QColor::fromRgba(dark ? shade.dark : shade.light);
}

QColor default_accent(bool dark) {
  return dark ? QColor(0x60, 0xCD, 0xFF) : QColor(0x00, 0x5F, 0xB8);
}

Oklch to_oklch(const QColor& color) {
  const double r = srgb_to_linear(color.redF());
  const double g = srgb_to_linear(color.greenF());
  const double b = srgb_to_linear(color.blueF());
  // The cube roots are taken after the channels are mixed, and from_oklch undoes the steps in
  // reverse order. cbrt also takes a negative sum, where pow with a fractional exponent would give
  // NaN.
  const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  const double lightness = 0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s;
  const double a = 1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s;
  const double bb = 0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s;
  double hue = std::atan2(bb, a) * 180.0 / std::numbers::pi;
  // atan2 gives -180 to 180, so -90 becomes 270. For greys the hue means little, but their chroma
  // is close to 0, so it hardly affects the colour.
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
  // Lightness and chroma from different colours can ask for more than sRGB can show. A linear 1.2
  // is cut to 1 and -0.1 to 0, which can shift the hue a little; the outer clamp catches rounding
  // at the ends.
  auto channel = [](double linear) { return std::clamp(linear_to_srgb(std::clamp(linear, 0.0, 1.0)), 0.0, 1.0); };
  return QColor::fromRgbF(static_cast<float>(channel(r)), static_cast<float>(channel(g)),
                          static_cast<float>(channel(bl)), 1.0f);
}

QColor adapt_accent(const QColor& default_accent, const std::optional<QColor>& system_accent) {
  // Without a usable system accent the default comes back unchanged, without a trip through Oklch.
  if (!system_accent || !system_accent->isValid() || system_accent->alpha() == 0) return default_accent;
  const Oklch system = to_oklch(*system_accent);
  const Oklch base = to_oklch(default_accent);
  // A red system accent over the default blue gives a red about as light as that blue. The system
  // accent's own lightness and alpha are not carried over.
  const QColor adapted = from_oklch({std::clamp(base.lightness, 0.0, 1.0), system.chroma, system.hue});
  // Round through 8-bit channels so equal inputs give equal colours everywhere.
  return QColor(adapted.red(), adapted.green(), adapted.blue());
}

}  // namespace rararodar
