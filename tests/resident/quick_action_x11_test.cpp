// The quick action window on a real X server with a window manager: placed next to the pointer, never
// taking the focus from the program being typed in, hidden after its time, replaced by a later show.
#include "ui/quick_action_presenter.h"

#include "support/window_manager.h"
#include "x11_desktop.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace rararodar {
namespace {

using namespace std::chrono_literals;
using test::ChildProgram;
using test::run_program;

QGuiApplication& application() {
  static int argc = 1;
  static char name[] = "quick_action_x11_tests";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);  // lives until the process ends
  return *app;
}

bool process_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 30s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QTest::qWait(10);
  }
  return true;
}

bool typing_window_has_focus() { return run_program("xdotool getwindowfocus getwindowname | grep -qx qa-typing"); }

// openbox and an xterm that holds the keyboard focus.
class DesktopWithTypingWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    window_manager_ = std::make_unique<test::WindowManager>(
        test::window_manager_running, std::vector<std::string>{"openbox", "--sm-disable", "--replace"});
    ASSERT_TRUE(window_manager_->ready());
    terminal_ = std::make_unique<ChildProgram>(std::vector<std::string>{"xterm", "-title", "qa-typing", "-geometry", "40x10+0+0"});
    ASSERT_TRUE(test::wait_until([] { return run_program("xdotool search --name '^qa-typing$'"); }, 30s, 100ms));
    ASSERT_TRUE(run_program("xdotool search --name '^qa-typing$' windowactivate --sync"));
    ASSERT_TRUE(test::wait_until(typing_window_has_focus, 30s, 100ms));

    application();
    engine_ = std::make_unique<QQmlEngine>();
    auto loaded = load_quick_action_window(*engine_, provider_);
    ASSERT_TRUE(loaded) << loaded.error().toStdString();
    loaded_ = std::move(*loaded);
    presenter_ = std::make_unique<QuickActionPresenter>(loaded_.window.get(), loaded_.facade, [this] { ++main_shown_; });
  }
  void TearDown() override {
    presenter_.reset();
    loaded_.window.reset();
    engine_.reset();
    terminal_.reset();
    window_manager_.reset();
  }

  QQuickWindow& window() { return *loaded_.window; }
  // Where the X server has the card, once it has mapped it: a loaded machine maps it a moment after the show.
  std::optional<std::pair<int, int>> centre_once_mapped() {
    std::optional<std::pair<int, int>> centre;
    process_until([&] {
      centre = test::display_client().window_centre(static_cast<uint32_t>(window().winId()));
      return centre.has_value();
    }, 30s);
    return centre;
  }

  std::unique_ptr<test::WindowManager> window_manager_;
  std::unique_ptr<ChildProgram> terminal_;
  std::unique_ptr<QQmlEngine> engine_;
  FixedColorSchemeProvider provider_{SystemColorScheme::light};
  LoadedQuickActionWindow loaded_;
  std::unique_ptr<QuickActionPresenter> presenter_;
  int main_shown_ = 0;
};

TEST_F(DesktopWithTypingWindow, CardAppearsNextToThePointerAndTheTypingWindowKeepsTheFocus) {
  ASSERT_TRUE(run_program("xdotool mousemove 500 400"));
  ASSERT_TRUE(process_until([] { return QCursor::pos() == QPoint(500, 400); }));
  int released = 0;
  // Shown long enough that a loaded machine still finds the card on the screen when it looks.
  presenter_->show({"TEXT", "copied words", {}}, {200, 80, 4000}, [&] { ++released; });
  ASSERT_TRUE(process_until([&] { return presenter_->hide_generation() == 1; }));
  EXPECT_EQ(released, 1);
  EXPECT_EQ(main_shown_, 0);
  EXPECT_EQ(window().property("quick_action_preview_text").toString(), "copied words");
  // Where the X server has it: 15 pixels right of and below the pointer, 200 x 80.
  const auto centre = centre_once_mapped();
  ASSERT_TRUE(centre.has_value());
  EXPECT_EQ(*centre, std::make_pair(515 + 100, 415 + 40));
  QTest::qWait(200);  // a window manager that hands out focus does so on the map; give it the chance
  EXPECT_TRUE(typing_window_has_focus());
  EXPECT_FALSE(window().isActive());
  EXPECT_TRUE(process_until([&] { return !window().isVisible(); }, 10s));
  EXPECT_TRUE(typing_window_has_focus());
}

TEST_F(DesktopWithTypingWindow, SecondShowReplacesTheFirstWhichLetsGoOnce) {
  // Near the bottom right corner of whatever screen the test display has.
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const QPoint corner = area.bottomRight() - QPoint(19, 9);
  ASSERT_TRUE(run_program("xdotool mousemove " + std::to_string(corner.x()) + " " + std::to_string(corner.y())));
  ASSERT_TRUE(process_until([&] { return QCursor::pos() == corner; }));
  int first_released = 0;
  int second_released = 0;
  presenter_->show({"TEXT", "first", {}}, {360, 180, 30000}, [&] { ++first_released; });
  presenter_->show({"IMAGE", "Image preview", QImage(1440, 640, QImage::Format_ARGB32)}, {360, 180, 3000},
                   [&] { ++second_released; });
  EXPECT_EQ(first_released, 1);
  ASSERT_TRUE(process_until([&] { return second_released == 1; }));
  EXPECT_EQ(presenter_->hide_generation(), 1u);  // the first show's step never ran
  EXPECT_EQ(first_released, 1);
  EXPECT_EQ(window().property("quick_action_kind_text").toString(), "IMAGE");
  EXPECT_EQ(window().property("quick_action_preview_image").value<QImage>().size(), QSize(144, 64));
  // Pushed into the bottom right corner of the screen.
  const auto centre = centre_once_mapped();
  ASSERT_TRUE(centre.has_value());
  EXPECT_EQ(*centre, std::make_pair(area.x() + area.width() - 180, area.y() + area.height() - 90));
  // The later show's own time (3 s), not the first one's 30 s, hides it.
  EXPECT_TRUE(process_until([&] { return !window().isVisible(); }, 10s));
  EXPECT_TRUE(typing_window_has_focus());
}

TEST_F(DesktopWithTypingWindow, OpenAndDismissHideTheCard) {
  ASSERT_TRUE(run_program("xdotool mousemove 300 300"));
  ASSERT_TRUE(process_until([] { return QCursor::pos() == QPoint(300, 300); }));
  presenter_->show({"TEXT", "x", {}}, {180, 72, 30000}, [] {});
  ASSERT_TRUE(process_until([&] { return presenter_->hide_generation() == 1; }));
  loaded_.facade.raise_dismiss_requested();
  EXPECT_FALSE(window().isVisible());
  EXPECT_EQ(main_shown_, 0);
  presenter_->show({"TEXT", "y", {}}, {180, 72, 30000}, [] {});
  ASSERT_TRUE(process_until([&] { return presenter_->hide_generation() == 2; }));
  loaded_.facade.raise_open_main_window_requested();
  EXPECT_FALSE(window().isVisible());
  EXPECT_EQ(main_shown_, 1);
}

TEST_F(DesktopWithTypingWindow, ALazyCardIsBuiltAtItsFirstShowAndOneThatCannotBeBuiltOpensTheMainWindow) {
  ASSERT_TRUE(run_program("xdotool mousemove 300 300"));
  ASSERT_TRUE(process_until([] { return QCursor::pos() == QPoint(300, 300); }));
  int builds = 0;
  QPointer<QQuickWindow> built;
  QuickActionPresenter lazy(
      [&]() -> std::expected<LoadedQuickActionWindow, QString> {
        ++builds;
        auto loaded = load_quick_action_window(*engine_, provider_);
        if (loaded) built = loaded->window.get();
        return loaded;
      },
      [this] { ++main_shown_; });
  EXPECT_EQ(builds, 0);
  lazy.show({"TEXT", "first", {}}, {180, 72, 30000}, [] {});
  ASSERT_TRUE(process_until([&] { return lazy.hide_generation() == 1; }));
  ASSERT_TRUE(built);
  EXPECT_EQ(built->property("quick_action_preview_text").toString(), "first");
  lazy.show({"TEXT", "second", {}}, {180, 72, 30000}, [] {});
  ASSERT_TRUE(process_until([&] { return lazy.hide_generation() == 2; }));
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(main_shown_, 0);
  EXPECT_TRUE(typing_window_has_focus());

  int failed_builds = 0;
  int released = 0;
  QuickActionPresenter broken(
      [&]() -> std::expected<LoadedQuickActionWindow, QString> {
        ++failed_builds;
        return std::unexpected(QStringLiteral("no window"));
      },
      [this] { ++main_shown_; });
  broken.show({"TEXT", "x", {}}, {180, 72, 3000}, [&] { ++released; });
  broken.show({"TEXT", "y", {}}, {180, 72, 3000}, [&] { ++released; });
  EXPECT_EQ(main_shown_, 2);
  EXPECT_EQ(released, 2);
  EXPECT_EQ(failed_builds, 1);
}

}  // namespace
}  // namespace rararodar
