#pragma once

#include <QColor>

#include <optional>
#include <span>

namespace rararodar {

// The named colours of a window's palette record. Each is read in QML as `ui_palette.palette_<name>`;
// a role names what a colour is for, so two uses that look alike share one.
enum class PaletteRole {
  window,              // a window's own background, its bars, a disabled button
  surface,             // a panel, a popup menu, a tooltip, a text field
  inset,               // a row, a card or a box set into a surface
  control_fill,        // the translucent fill of a control on the home page
  button,              // a button at rest
  button_hover,        // a button under the pointer
  button_pressed,      // a button held down
  border,              // the frame of a panel, a popup menu, a field or a button
  subtle_border,       // the hairline round a row or a card
  frame,               // the frame of a page or a small window
  outline,             // an unchecked box, a focused settings field, placeholder text
  text,                // texts and icons
  muted_text,          // secondary texts: times, notes, descriptions
  disabled_text,       // texts of a disabled control
  disabled_fill,       // the fill of a checked box that is disabled
  accent_foreground,   // texts and icons on the accent fill
  mark,                // the check mark and the switch knob on a coloured fill
  danger,              // a destructive button's text and frame
  error,               // form errors and a false flag, the same in both schemes
  success,             // a true flag, the same in both schemes
  warning,             // the frame of a disclosure box
  warning_surface,     // the fill of a disclosure box
  info,                // the frame of an information block
  backdrop,            // the dimming behind a modal dialog
  editor_field,        // a text field's or text area's box: light in the light scheme, dark in the dark one
  editor_text,         // the text typed into it
  editor_border,       // its frame at rest
  editor_focus,        // its frame while it has the focus
  editor_placeholder,  // its placeholder text
  syntax_string,       // a JSON value's colour by its kind, the same in both schemes
  syntax_number,
  syntax_keyword,
};

// One role's colours as ARGB.
struct PaletteShade {
  PaletteRole role;
  const char* name;
  QRgb light;
  QRgb dark;
};

// Every role once, in the order of PaletteRole.
std::span<const PaletteShade> palette_shades();

QColor palette_color(PaletteRole role, bool dark);

// The scheme's default accent (#60CDFF dark, #005FB8 light).
QColor default_accent(bool dark);

// A system accent with a non-zero alpha lends its chroma and hue (in OKLCH) to the default accent,
// which keeps its own lightness; the result is opaque. Without one the default stays.
QColor adapt_accent(const QColor& default_accent, const std::optional<QColor>& system_accent);

// OKLCH coordinates of an sRGB colour: lightness 0..1, chroma, hue in degrees 0..360.
struct Oklch {
  double lightness = 0;
  double chroma = 0;
  double hue = 0;
};

Oklch to_oklch(const QColor& color);
QColor from_oklch(const Oklch& color);

}  // namespace rararodar
