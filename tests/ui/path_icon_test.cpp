// The icons' path data read into shapes, every icon the program draws among them, and the images painted from
// them: stroked or filled in their colour, at the window's pixel ratio, shared between items that show the same.
#include "ui/path_icon.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include <optional>
#include <string>

namespace rararodar {
namespace {

TEST(IconPath, ReadsTheCommandsTheIconsUse) {
  struct Case {
    const char* data;
    QRectF bounds;
  };
  const Case cases[] = {
      {"M4 6h16M4 12h16M4 18h16", QRectF(4, 6, 16, 12)},                   // absolute moves, relative lines
      {"M3 3h18v18H3z", QRectF(3, 3, 18, 18)},                             // H, v, closed
      {"m2 2 3 1 l4-1", QRectF(2, 2, 7, 1)},                               // pairs after a move are lines
      {"M1e1,2 L.5.5", QRectF(0.5, 0.5, 9.5, 1.5)},                        // exponents, commas, ".5.5"
      {"M12 4.5a7.5 7.5 0 1 1 0 15a7.5 7.5 0 1 1 0-15z", QRectF(4.5, 4.5, 15, 15)},  // two arcs: a circle
      {"M0 0C0 8 10 8 10 0", QRectF(0, 0, 10, 6)},                         // a cubic reaches 3/4 of its handles
      {"M10 8V4 M10 8 c0 2 2 2 2 0", QRectF(10, 4, 2, 5.5)},               // V and a relative cubic
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    const auto path = icon_path(QString::fromLatin1(c.data));
    ASSERT_TRUE(path.has_value());
    const QRectF bounds = path->boundingRect();
    EXPECT_NEAR(bounds.left(), c.bounds.left(), 0.01);
    EXPECT_NEAR(bounds.top(), c.bounds.top(), 0.01);
    EXPECT_NEAR(bounds.width(), c.bounds.width(), 0.01);
    EXPECT_NEAR(bounds.height(), c.bounds.height(), 0.01);
  }
}

TEST(IconPath, RefusesDataItCannotRead) {
  for (const char* data : {"M4", "X1 2", "4 5", "M1 2z 3 4", "M1 2 Q1 2 3 4", "M1 2 L3"}) {
    EXPECT_FALSE(icon_path(QString::fromLatin1(data)).has_value()) << data;
  }
}

TEST(IconPath, EveryIconOfTheProgramReads) {
  QFile icons(QStringLiteral(RARARODAR_SOURCE_DIR "/ui/controls/Icons.js"));
  ASSERT_TRUE(icons.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(icons.readAll());
  int read = 0;
  for (const auto& match : QRegularExpression(QStringLiteral("var (\\w+) = \"([^\"]*)\"")).globalMatch(text)) {
    const auto path = icon_path(match.captured(2));
    EXPECT_TRUE(path && !path->isEmpty()) << match.captured(1).toStdString();
    ++read;
  }
  EXPECT_GT(read, 20);
}

TEST(PathIconImage, StrokesOrFillsInItsColourAtThePixelRatio) {
  const QColor red(0xE0, 0x20, 0x20);
  const QImage lines = path_icon_image(QStringLiteral("M4 6h16M4 12h16M4 18h16"), 24, 24, red, 2, false, 2);
  EXPECT_EQ(lines.size(), QSize(48, 48));
  EXPECT_EQ(lines.devicePixelRatio(), 2);
  EXPECT_EQ(lines.pixelColor(24, 12), red);               // on the first line, in device pixels
  EXPECT_EQ(lines.pixelColor(24, 18).alpha(), 0);         // between the lines
  EXPECT_EQ(lines.pixelColor(2, 12).alpha(), 0);          // left of where the lines start
  const QImage square = path_icon_image(QStringLiteral("M3 3h18v18H3z"), 24, 24, red, 2, true, 1);
  EXPECT_EQ(square.pixelColor(12, 12), red);              // filled inside
  EXPECT_EQ(square.pixelColor(1, 1).alpha(), 0);
  const QImage outline = path_icon_image(QStringLiteral("M3 3h18v18H3z"), 24, 24, red, 2, false, 1);
  EXPECT_EQ(outline.pixelColor(12, 12).alpha(), 0);       // stroked: hollow
  // Half the size: the view box scales, the stroke keeps its width.
  const QImage small = path_icon_image(QStringLiteral("M4 6h16M4 12h16M4 18h16"), 12, 12, red, 2, false, 1);
  EXPECT_EQ(small.size(), QSize(12, 12));
  EXPECT_EQ(small.pixelColor(6, 3), red);
}

TEST(PathIconImage, TheSameIconIsPaintedOnceAndSharedUnlikeAnotherColourOrSize) {
  const QString menu = QStringLiteral("M4 6h16M4 12h16M4 18h16");
  const QImage first = path_icon_image(menu, 16, 16, Qt::black, 1.6, false, 1);
  EXPECT_EQ(path_icon_image(menu, 16, 16, Qt::black, 1.6, false, 1).cacheKey(), first.cacheKey());
  EXPECT_NE(path_icon_image(menu, 16, 16, Qt::white, 1.6, false, 1).cacheKey(), first.cacheKey());
  EXPECT_NE(path_icon_image(menu, 20, 20, Qt::black, 1.6, false, 1).cacheKey(), first.cacheKey());
}

TEST(PathIconImage, UnreadableDataPaintsNothing) {
  const QImage image = path_icon_image(QStringLiteral("M4 Q"), 16, 16, Qt::black, 1.6, false, 1);
  ASSERT_EQ(image.size(), QSize(16, 16));
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) ASSERT_EQ(image.pixelColor(x, y).alpha(), 0) << x << "," << y;
  }
}

}  // namespace
}  // namespace rararodar
