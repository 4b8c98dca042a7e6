#include "resident/program_mark.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QIcon>

#include <filesystem>

#include "support/temp_folder.h"

namespace rararodar {
namespace {

QGuiApplication& application() {
  static int argc = 1;
  static char name[] = "program_mark_test";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(argc, argv);
  return app;
}

QColor colour_at(const QIcon& icon, int size, QPoint point) {
  return icon.pixmap(size, size).toImage().pixelColor(point);
}

// The desktop's icon theme holds the installed icon: the tray and the windows show that one; without it,
// the mark drawn here.
TEST(ProgramMark, TheInstalledIconIsShownAndTheDrawnMarkStandsInWithoutIt) {
  application();
  test::TempFolder icons("program-mark-icons");
  QIcon::setThemeSearchPaths({QString::fromStdString(icons.path().string())});
  QIcon::setThemeName(QStringLiteral("hicolor"));

  const QIcon drawn = program_icon_image();
  ASSERT_FALSE(drawn.isNull());
  EXPECT_EQ(colour_at(drawn, 32, {4, 16}), QColor(0x2b, 0x6c, 0xb0)) << "the square";
  EXPECT_EQ(colour_at(drawn, 32, {10, 16}), QColor(Qt::white)) << "the letter's stem";
  EXPECT_EQ(colour_at(drawn, 32, {0, 0}).alpha(), 0) << "a rounded corner";

  const auto folder = icons.path() / "hicolor" / "48x48" / "apps";
  std::filesystem::create_directories(folder);
  std::ofstream(icons.path() / "hicolor" / "index.theme")
      << "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nContext=Applications\n"
         "Type=Threshold\n";
  QImage installed(48, 48, QImage::Format_ARGB32);
  installed.fill(QColor(Qt::red));
  ASSERT_TRUE(installed.save(QString::fromStdString((folder / "rararodar.png").string())));
  QIcon::setThemeSearchPaths({QString::fromStdString(icons.path().string())});  // reads the theme again

  EXPECT_EQ(colour_at(program_icon_image(), 48, {24, 24}), QColor(Qt::red));
}

}  // namespace
}  // namespace rararodar
