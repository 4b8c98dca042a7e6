/*
 * Works out the scheme, the dark flag and the colours on demand from the provider and an optional
 * written scheme. palette_dark builds on palette_color_scheme, and the colour getters build on
 * palette_dark.
 */
#include "ui/ui_palette.h"

namespace rararodar {

UiPalette::UiPalette(ColorSchemeProvider& provider, QObject* parent) : QObject(parent), provider_(&provider) {
  connect(&provider, &ColorSchemeProvider::changed, this, &UiPalette::palette_changed);
}

SystemColorScheme UiPalette::system_scheme() const {
  return provider_ ? provider_->scheme() : SystemColorScheme::unknown;
}

int UiPalette::palette_color_scheme() const {
  if (scheme_written_) return written_scheme_;
  switch (system_scheme()) {
    case SystemColorScheme::dark: return 1;
    case SystemColorScheme::light: return 2;
    case SystemColorScheme::unknown: return 0;
  }
  return 0;
}

void UiPalette::set_palette_color_scheme(int scheme) {
  // A first write of 0 passes this test, since scheme_written_ is still false, and is recorded.
  if (scheme_written_ && written_scheme_ == scheme) return;
  scheme_written_ = true;
  written_scheme_ = scheme;
  emit palette_changed();
}

bool UiPalette::palette_dark() const {
  const int scheme = palette_color_scheme();
  if (scheme != 0) return scheme == 1;
  // Reached with 0, either written or because the system is unknown; unknown counts as light.
  return system_scheme() == SystemColorScheme::dark;
}

QColor UiPalette::palette_accent() const {
  return adapt_accent(default_accent(palette_dark()), provider_ ? provider_->accent() : std::nullopt);
}

QColor UiPalette::role_color(PaletteRole role) const { return palette_color(role, palette_dark()); }

UiPalette* make_fallback_palette(QObject* parent) {
  auto* provider = new FixedColorSchemeProvider(SystemColorScheme::light);
  auto* palette = new UiPalette(*provider, parent);
  // Ties the provider's lifetime to the palette, which needs it first as a constructor argument.
  provider->setParent(palette);
  return palette;
}

}  // namespace rararodar
