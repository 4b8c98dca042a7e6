// Which window of ours holds the keys: a modal box, a window shown for the main window that takes the focus;
// never a hidden one, one shown for no window of ours, or one that never takes the focus.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickWindow>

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

}  // namespace
}  // namespace rararodar
