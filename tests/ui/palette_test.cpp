#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <cmath>

#include "ui/palette_colors.h"
#include "ui/ui_palette.h"

namespace rararodar {
namespace {

QCoreApplication& application() {
  static int argc = 1;
  static char name[] = "ui_palette_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

double hue_distance(double a, double b) {
  const double d = std::fmod(std::fabs(a - b), 360.0);
  return std::min(d, 360.0 - d);
}

TEST(PaletteColors, SchemeValuesWithoutAnAccent) {
  const PaletteColors dark = palette_colors(true, std::nullopt);
  EXPECT_EQ(dark.accent, QColor(0x60, 0xCD, 0xFF));
  EXPECT_EQ(dark.accent_foreground, QColor(0, 0, 0));
  EXPECT_EQ(dark.text, QColor(0xFF, 0xFF, 0xFF));
  const PaletteColors light = palette_colors(false, std::nullopt);
  EXPECT_EQ(light.accent, QColor(0x00, 0x5F, 0xB8));
  EXPECT_EQ(light.accent_foreground, QColor(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(light.text, QColor(0, 0, 0, 0xE6));
  // A transparent system accent counts as none.
  EXPECT_EQ(palette_colors(false, QColor(200, 0, 0, 0)).accent, QColor(0x00, 0x5F, 0xB8));
}

TEST(PaletteColors, OklchRoundTrip) {
  for (const QColor& color : {QColor(0x00, 0x5F, 0xB8), QColor(0x60, 0xCD, 0xFF), QColor(0x20, 0x20, 0x20),
                              QColor(0xC4, 0x2B, 0x1C), QColor(255, 255, 255)}) {
    const QColor back = from_oklch(to_oklch(color));
    EXPECT_LE(std::abs(back.red() - color.red()), 1) << color.name().toStdString();
    EXPECT_LE(std::abs(back.green() - color.green()), 1);
    EXPECT_LE(std::abs(back.blue() - color.blue()), 1);
  }
  // Known anchors: white has lightness 1, a mid grey has no chroma.
  EXPECT_NEAR(to_oklch(QColor(255, 255, 255)).lightness, 1.0, 1e-3);
  EXPECT_NEAR(to_oklch(QColor(128, 128, 128)).chroma, 0.0, 1e-4);
}

TEST(PaletteColors, AccentTakesHueAndChromaButKeepsTheDefaultLightness) {
  const QColor system(0x4A, 0x8C, 0x5C);  // a muted green that stays inside sRGB at both lightnesses
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    const QColor adapted = adapt_accent(default_accent(dark), system);
    EXPECT_EQ(adapted.alpha(), 255);
    const Oklch result = to_oklch(adapted);
    EXPECT_NEAR(result.lightness, to_oklch(default_accent(dark)).lightness, 0.01);
    EXPECT_LT(hue_distance(result.hue, to_oklch(system).hue), 3.0);
    EXPECT_NEAR(result.chroma, to_oklch(system).chroma, 0.01);
  }
  // A half-transparent accent still counts; the result is opaque.
  EXPECT_EQ(adapt_accent(default_accent(false), QColor(0x4A, 0x8C, 0x5C, 0x80)).alpha(), 255);
}

TEST(UiPalette, FollowsTheSystemUntilWrittenAndAgainAfterZero) {
  application();
  FixedColorSchemeProvider provider(SystemColorScheme::light);
  UiPalette palette(provider);
  QSignalSpy changed(&palette, &UiPalette::palette_changed);
  EXPECT_EQ(palette.palette_color_scheme(), 2);
  EXPECT_FALSE(palette.palette_dark());
  EXPECT_EQ(palette.palette_accent(), QColor(0x00, 0x5F, 0xB8));

  provider.set_scheme(SystemColorScheme::dark);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(palette.palette_color_scheme(), 1);
  EXPECT_TRUE(palette.palette_dark());
  EXPECT_EQ(palette.palette_text(), QColor(0xFF, 0xFF, 0xFF));

  // Theme "Light": system changes no longer matter.
  palette.set_palette_color_scheme(2);
  provider.set_scheme(SystemColorScheme::dark);
  EXPECT_FALSE(palette.palette_dark());
  EXPECT_EQ(palette.palette_color_scheme(), 2);

  // Back to "System" at run time on a dark system.
  palette.set_palette_color_scheme(0);
  EXPECT_EQ(palette.palette_color_scheme(), 0);
  EXPECT_TRUE(palette.palette_dark());
  EXPECT_EQ(palette.palette_text(), QColor(0xFF, 0xFF, 0xFF));
  provider.set_scheme(SystemColorScheme::light);
  EXPECT_FALSE(palette.palette_dark());
}

TEST(UiPalette, UnknownSystemSchemeIsLightAndAccentComesFromTheProvider) {
  application();
  FixedColorSchemeProvider provider(SystemColorScheme::unknown);
  UiPalette palette(provider);
  EXPECT_EQ(palette.palette_color_scheme(), 0);
  EXPECT_FALSE(palette.palette_dark());
  provider.set_accent(QColor(0x4A, 0x8C, 0x5C));
  EXPECT_EQ(palette.palette_accent(), adapt_accent(default_accent(false), QColor(0x4A, 0x8C, 0x5C)));
  EXPECT_NE(palette.palette_accent(), default_accent(false));
}

}  // namespace
}  // namespace rararodar

namespace rararodar {
namespace {

TEST(DesktopColorSchemeProvider, DarkGtkThemeVariantMeansDark) {
  application();
  const QByteArray saved = qgetenv("GTK_THEME");
  DesktopColorSchemeProvider provider;
  qputenv("GTK_THEME", "Adwaita:dark");
  EXPECT_EQ(provider.scheme(), SystemColorScheme::dark);
  EXPECT_FALSE(provider.accent().has_value());
  // Without a GUI application there is no platform palette to ask.
  qputenv("GTK_THEME", "Adwaita");
  EXPECT_EQ(provider.scheme(), SystemColorScheme::unknown);
  if (saved.isNull()) {
    qunsetenv("GTK_THEME");
  } else {
    qputenv("GTK_THEME", saved);
  }
}

}  // namespace
}  // namespace rararodar
