#pragma once

#include <QColor>

#include <optional>

namespace rararodar {

// The colours the program's own components read from a window's palette, for one scheme.
struct PaletteColors {
  QColor accent;
  QColor accent_foreground;
  QColor text;
  QColor surface;  // the fill of a panel or a popup menu
  QColor border;   // the frame of a panel or a popup menu
};

// The scheme's default accent (#60CDFF dark, #005FB8 light).
QColor default_accent(bool dark);

// A system accent with a non-zero alpha lends its chroma and hue (in OKLCH) to the default accent,
// which keeps its own lightness; the result is opaque. Without one the default stays.
QColor adapt_accent(const QColor& default_accent, const std::optional<QColor>& system_accent);

PaletteColors palette_colors(bool dark, const std::optional<QColor>& system_accent);

// OKLCH coordinates of an sRGB colour: lightness 0..1, chroma, hue in degrees 0..360.
struct Oklch {
  double lightness = 0;
  double chroma = 0;
  double hue = 0;
};

Oklch to_oklch(const QColor& color);
QColor from_oklch(const Oklch& color);

}  // namespace rararodar
