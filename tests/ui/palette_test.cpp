#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QSignalSpy>

#include <cmath>
#include <set>
#include <string>

#include "support/contrast.h"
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
  EXPECT_EQ(adapt_accent(default_accent(true), std::nullopt), QColor(0x60, 0xCD, 0xFF));
  EXPECT_EQ(palette_color(PaletteRole::accent_foreground, true), QColor(0, 0, 0));
  EXPECT_EQ(palette_color(PaletteRole::text, true), QColor(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(adapt_accent(default_accent(false), std::nullopt), QColor(0x00, 0x5F, 0xB8));
  EXPECT_EQ(palette_color(PaletteRole::accent_foreground, false), QColor(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(palette_color(PaletteRole::text, false), QColor(0, 0, 0, 0xE6));
  // A transparent system accent counts as none.
  EXPECT_EQ(adapt_accent(default_accent(false), QColor(200, 0, 0, 0)), QColor(0x00, 0x5F, 0xB8));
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

// Each role of the table is a notifying property of the record that gives the scheme's value, so QML
// reading `ui_palette.palette_<role>` repaints when the theme changes.
TEST(UiPalette, EveryRoleIsAPropertyWithTheSchemesValue) {
  application();
  FixedColorSchemeProvider provider(SystemColorScheme::light);
  UiPalette palette(provider);
  const QMetaObject* meta = palette.metaObject();
  const QMetaMethod changed = QMetaMethod::fromSignal(&UiPalette::palette_changed);
  std::set<std::string> names;
  for (const PaletteShade& shade : palette_shades()) {
    SCOPED_TRACE(shade.name);
    EXPECT_TRUE(names.insert(shade.name).second) << "named twice";
    const int index = meta->indexOfProperty(("palette_" + std::string(shade.name)).c_str());
    ASSERT_GE(index, 0) << "no property";
    const QMetaProperty property = meta->property(index);
    EXPECT_EQ(property.notifySignal(), changed);
    provider.set_scheme(SystemColorScheme::light);
    EXPECT_EQ(property.read(&palette).value<QColor>().rgba(), shade.light);
    provider.set_scheme(SystemColorScheme::dark);
    EXPECT_EQ(property.read(&palette).value<QColor>().rgba(), shade.dark);
  }
}

// A misspelt role read in QML gives no colour at all, silently: every `.palette_…` a component reads
// from a record must be a property of it.
TEST(UiPalette, EveryRoleTheInterfaceReadsExists) {
  const QMetaObject& meta = UiPalette::staticMetaObject;
  const QRegularExpression read(QStringLiteral(R"((?:ui_palette|palette_record|fallback|Window\.window\))\.(palette_[a-z_]+)\b)"));
  int reads = 0;
  QDirIterator files(QStringLiteral(RARARODAR_SOURCE_DIR "/ui"), {QStringLiteral("*.qml")}, QDir::Files,
                     QDirIterator::Subdirectories);
  while (files.hasNext()) {
    QFile file(files.next());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QString text = QString::fromUtf8(file.readAll());
    for (const QRegularExpressionMatch& match : read.globalMatch(text)) {
      const QString name = match.captured(1);
      ++reads;
      EXPECT_GE(meta.indexOfProperty(name.toUtf8().constData()), 0)
          << file.fileName().toStdString() << " reads " << name.toStdString();
    }
  }
  EXPECT_GT(reads, 100) << "the interface was not found";
}

// Texts keep 4.5:1 on every fill they are drawn on, and a field's frame 3:1 on its box, in both schemes.
TEST(PaletteColors, TextRolesKeepTheirContrastOnTheirFills) {
  application();
  const struct {
    PaletteRole text;
    PaletteRole fill;
  } pairs[] = {
      {PaletteRole::text, PaletteRole::window},          {PaletteRole::text, PaletteRole::surface},
      {PaletteRole::text, PaletteRole::inset},           {PaletteRole::text, PaletteRole::button},
      {PaletteRole::text, PaletteRole::button_hover},    {PaletteRole::text, PaletteRole::button_pressed},
      {PaletteRole::text, PaletteRole::warning_surface}, {PaletteRole::muted_text, PaletteRole::window},
      {PaletteRole::muted_text, PaletteRole::surface},   {PaletteRole::muted_text, PaletteRole::inset},
      {PaletteRole::outline, PaletteRole::inset},        {PaletteRole::danger, PaletteRole::surface},
      {PaletteRole::danger, PaletteRole::button},        {PaletteRole::editor_text, PaletteRole::editor_field},
      {PaletteRole::editor_placeholder, PaletteRole::editor_field},
  };
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    for (const auto& pair : pairs) {
      const QColor fill = palette_color(pair.fill, dark);
      const QColor text = test::composite(palette_color(pair.text, dark), fill);
      EXPECT_GE(test::contrast_ratio(text, fill), 4.5)
          << palette_shades()[static_cast<std::size_t>(pair.text)].name << " on "
          << palette_shades()[static_cast<std::size_t>(pair.fill)].name;
    }
    // A field's frame, at rest and with the focus, marks its box out at 3:1.
    for (const PaletteRole frame : {PaletteRole::editor_border, PaletteRole::editor_focus}) {
      EXPECT_GE(test::contrast_ratio(palette_color(frame, dark), palette_color(PaletteRole::editor_field, dark)), 3.0)
          << palette_shades()[static_cast<std::size_t>(frame)].name;
    }
    // The accent's foreground on the accent, also one taken from the system.
    FixedColorSchemeProvider provider(dark ? SystemColorScheme::dark : SystemColorScheme::light);
    for (const std::optional<QColor>& system : {std::optional<QColor>(), std::optional<QColor>(QColor(0x4A, 0x8C, 0x5C))}) {
      provider.set_accent(system);
      UiPalette palette(provider);
      EXPECT_GE(test::contrast_ratio(palette.palette_accent_foreground(), palette.palette_accent()), 4.5)
          << palette.palette_accent().name().toStdString();
    }
  }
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
