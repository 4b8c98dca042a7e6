// What the user sees, in both schemes, compared with the committed goldens: the empty main window with
// its chrome (the home slot shows the Japanese status line in a CJK font so that the golden also pins
// down real glyph rendering), every AppButton variant, and the open row context menu.
// RARARODAR_UPDATE_GOLDENS=1 rewrites the goldens.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QQmlComponent>
#include <QQuickItem>
#include <QTest>

#include <cstdlib>

#include "offscreen_window.h"

namespace rararodar {
namespace {

constexpr const char* cjk_family = "Noto Sans CJK JP";

QImage render(test::OffscreenMainWindow& main, bool dark) {
  main.facade().set_content_font_family(cjk_family);
  main.facade().on_localize_text([](const std::string& text) { return text; });
  if (dark) main.loaded.palette->set_palette_color_scheme(1);
  main.item("slot_5_HomePage")->setProperty("source", main.fixture("JapaneseStatusPage.qml"));
  QCoreApplication::processEvents();
  return main.window().grabWindow().convertToFormat(QImage::Format_RGB32);
}

QString scheme_name(bool dark) { return dark ? QStringLiteral("dark") : QStringLiteral("light"); }

void check_against_golden(bool dark) {
  test::OffscreenMainWindow main(SystemColorScheme::light, 1000, 760);
  const QImage image = render(main, dark);
  ASSERT_EQ(image.size(), QSize(1000, 760));

  QObject* status = main.object("japanese_status");
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->property("text").toString(), QString::fromUtf8("メニューから操作を選んでください。"));
  const QFont font = status->property("font").value<QFont>();
  EXPECT_EQ(QFontInfo(font).family(), QString::fromUtf8(cjk_family)) << "the CJK font is not installed";
  EXPECT_TRUE(QFontMetrics(font).inFont(QChar(0x30E1)));

  test::compare_with_golden(image, QStringLiteral("main_window_") + scheme_name(dark));
}

// The gallery of AppButton variants on the home page; the menu item variant hovered and the primary
// button focused, so that hover and focus colours are pinned down too.
void check_buttons_against_golden(bool dark) {
  test::OffscreenMainWindow main(dark ? SystemColorScheme::dark : SystemColorScheme::light, 1000, 760);
  main.facade().set_content_font_family(cjk_family);
  main.item("slot_5_HomePage")->setProperty("source", main.fixture("AppButtonGalleryPage.qml"));
  QCoreApplication::processEvents();
  QQuickItem* hovered = main.item("button_default");
  ASSERT_NE(hovered, nullptr);
  QTest::mouseMove(&main.window(), hovered->mapToScene(QPointF(10, 10)).toPoint());
  QMetaObject::invokeMethod(main.item("button_primary"), "take_focus");
  QCoreApplication::processEvents();
  test::compare_with_golden(main.window().grabWindow().convertToFormat(QImage::Format_RGB32),
                      QStringLiteral("app_buttons_") + scheme_name(dark));
}

void check_menu_against_golden(bool dark) {
  test::OffscreenMainWindow main(dark ? SystemColorScheme::dark : SystemColorScheme::light, 1000, 760);
  main.facade().set_content_font_family(cjk_family);
  QQmlComponent entries(main.engine.get(), main.fixture("RowContextMenuProbe.qml"));
  ASSERT_TRUE(entries.isReady()) << entries.errorString().toStdString();
  main.window().setProperty("row_context_menu", QVariant::fromValue(&entries));
  QTest::mouseMove(&main.window(), QPoint(100, 700));  // no entry hovered
  QMetaObject::invokeMethod(&main.window(), "show_history_context_menu", Q_ARG(QVariant, 3),
                            Q_ARG(QVariant, QStringLiteral("item-3")), Q_ARG(QVariant, false), Q_ARG(QVariant, 300.0));
  QTest::qWait(50);
  test::compare_with_golden(main.window().grabWindow().convertToFormat(QImage::Format_RGB32),
                      QStringLiteral("row_menu_") + scheme_name(dark));
}

TEST(MainWindowScreenshot, ButtonsLightMatchGolden) { check_buttons_against_golden(false); }
TEST(MainWindowScreenshot, ButtonsDarkMatchGolden) { check_buttons_against_golden(true); }
TEST(MainWindowScreenshot, RowMenuLightMatchesGolden) { check_menu_against_golden(false); }
TEST(MainWindowScreenshot, RowMenuDarkMatchesGolden) { check_menu_against_golden(true); }

TEST(MainWindowScreenshot, LightSchemeMatchesGolden) { check_against_golden(false); }

TEST(MainWindowScreenshot, DarkSchemeMatchesGolden) { check_against_golden(true); }

TEST(MainWindowScreenshot, SchemesDifferAndTheTextIsDrawn) {
  test::OffscreenMainWindow light_window(SystemColorScheme::light);
  test::OffscreenMainWindow dark_window(SystemColorScheme::light);
  const QImage light = render(light_window, false);
  const QImage dark = render(dark_window, true);
  EXPECT_EQ(light.pixelColor(500, 400), QColor(0xF0, 0xF0, 0xF0));
  EXPECT_EQ(dark.pixelColor(500, 400), QColor(0x20, 0x20, 0x20));
  EXPECT_EQ(light.pixelColor(200, 10), QColor(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(dark.pixelColor(200, 10), QColor(0x2B, 0x2B, 0x2B));
  // Ink of the status line: the home page starts at (112, 36), the text 8 px inside it.
  int ink = 0;
  for (int y = 36; y < 70; ++y) {
    for (int x = 112; x < 500; ++x) {
      if (qGray(dark.pixel(x, y)) > 0x80) ++ink;
    }
  }
  EXPECT_GT(ink, 200);
}

}  // namespace
}  // namespace rararodar
