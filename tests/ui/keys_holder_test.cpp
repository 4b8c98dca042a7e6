// Which window of ours holds the keys: a modal box, a window shown for the main window that takes the focus;
// never a hidden one, one shown for no window of ours, or one that never takes the focus. The main window's
// activation goes back to that window, but never while a click on the main window is under way.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickWindow>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

#include "ui/keys_holder.h"

namespace rararodar {
namespace {

void ensure_application() {
  if (QGuiApplication::instance() != nullptr) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "ui_keys_holder_test";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);  // lives until the process ends
}

TEST(KeysHolder, OnlyAShownFocusTakingWindowForTheMainWindowOrAModalOneHoldsTheKeys) {
  ensure_application();
  struct Case {
    const char* name;
    std::function<void(QWindow& other, QQuickWindow& main)> set_up;
    bool holds;
  };
  const std::vector<Case> cases = {
      {"a window shown for the main window (the wizard)",
       [](QWindow& other, QQuickWindow& main) { other.setTransientParent(&main); }, true},
      {"a modal box shown for no window",
       [](QWindow& other, QQuickWindow&) { other.setModality(Qt::ApplicationModal); }, true},
      {"a window-modal dialog without a parent (a file dialog)",
       [](QWindow& other, QQuickWindow&) { other.setModality(Qt::WindowModal); }, true},
      {"a window of its own", [](QWindow&, QQuickWindow&) {}, false},
      {"a tool window that never takes the focus (the quick actions)",
       [](QWindow& other, QQuickWindow& main) {
         other.setTransientParent(&main);
         other.setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
       },
       false},
      {"a popup",
       [](QWindow& other, QQuickWindow& main) {
         other.setTransientParent(&main);
         other.setFlags(Qt::Popup);
       },
       false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    QQuickWindow main;
    main.show();
    EXPECT_EQ(other_window_holding_keys(main), nullptr);
    auto other = std::make_unique<QWindow>();
    test.set_up(*other, main);
    other->show();
    EXPECT_EQ(other_window_holding_keys(main), test.holds ? other.get() : nullptr);
    other->hide();
    EXPECT_EQ(other_window_holding_keys(main), nullptr) << "a hidden window holds nothing";
  }
}

// The display server's mouse buttons, held or not as the test says.
struct ScriptedButtons final : PointerButtons {
  bool down = false;
  std::optional<bool> any_down() override { return down; }
};

// The main window with its watch and a dialog shown for it that holds the keys and has the focus.
struct WatchedWindows {
  QQuickWindow main;
  QWindow dialog;
  std::shared_ptr<ScriptedButtons> buttons = std::make_shared<ScriptedButtons>();
  std::vector<QWindow*> focus_changes;  // each window that got the focus once the dialog had it

  WatchedWindows() {
    new KeysHolderWatch(main, buttons);  // owned by the main window
    main.resize(200, 200);
    main.show();
    dialog.setTransientParent(&main);
    dialog.show();
    dialog.requestActivate();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == &dialog; }));
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, &main,
                     [this](QWindow* window) { focus_changes.push_back(window); });
  }
  // What the window manager does for a click or Alt+Tab, and every posted event and activation the watch's
  // answer to it sets going, without waiting on time. (isActive() would not tell: it is also true for the main
  // window while a window shown for it has the focus.)
  void activate_main() {
    main.requestActivate();
    settle();
  }
  static void settle() {
    for (int pass = 0; pass < 10; ++pass) QCoreApplication::processEvents();
  }
};

TEST(KeysHolderWatch, TheActivationGoesBackToTheWindowHoldingTheKeysWhenNoButtonIsDown) {
  ensure_application();
  WatchedWindows windows;
  windows.activate_main();
  EXPECT_EQ(windows.focus_changes, (std::vector<QWindow*>{&windows.main, &windows.dialog}));
}

// The window manager activates the main window for a click before the click's press reaches it; taking the
// activation away then cancels the click, whose release comes later.
TEST(KeysHolderWatch, AClickOnTheMainWindowEndsBeforeTheActivationGoesBack) {
  ensure_application();
  WatchedWindows windows;
  windows.buttons->down = true;
  windows.activate_main();
  QTest::mousePress(&windows.main, Qt::LeftButton, {}, QPoint(100, 100));
  WatchedWindows::settle();
  EXPECT_EQ(windows.focus_changes, std::vector<QWindow*>{&windows.main}) << "the activation went back too early";
  windows.buttons->down = false;
  QTest::mouseRelease(&windows.main, Qt::LeftButton, {}, QPoint(100, 100));
  WatchedWindows::settle();
  EXPECT_EQ(windows.focus_changes, (std::vector<QWindow*>{&windows.main, &windows.dialog}))
      << "the released click left the main window with the keys";
}

// A press on the drag bar hands the pointer to the window manager's move: the release never reaches the
// main window, and the next move over it ends the wait.
TEST(KeysHolderWatch, AMoveOverTheMainWindowAfterAReleaseElsewhereGivesTheActivationBack) {
  ensure_application();
  WatchedWindows windows;
  windows.buttons->down = true;
  windows.activate_main();
  QTest::mouseMove(&windows.main, QPoint(50, 50));
  WatchedWindows::settle();
  EXPECT_EQ(windows.focus_changes, std::vector<QWindow*>{&windows.main}) << "the activation went back too early";
  windows.buttons->down = false;
  QTest::mouseMove(&windows.main, QPoint(60, 60));
  WatchedWindows::settle();
  EXPECT_EQ(windows.focus_changes, (std::vector<QWindow*>{&windows.main, &windows.dialog}));
}

}  // namespace
}  // namespace rararodar
