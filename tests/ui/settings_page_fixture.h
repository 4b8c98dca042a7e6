// The settings page opened in an offscreen main window, with the helpers its tests share.
#pragma once

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <string>

#include "offscreen_window.h"

namespace rararodar::test {

// Positioners place their children when the window polishes, before the next frame.
inline void settle_layout() { settle_windows(); }

// The window is 124 px wider than the page: a 100 px navigation bar and 12 px on each side of the page.
constexpr int window_width_for_page(int page_width) { return page_width + 124; }

struct Page {
  explicit Page(int page_width = 876, SystemColorScheme scheme = SystemColorScheme::light, int height = 760)
      : main(scheme, window_width_for_page(page_width), height) {
    main.facade().on_localize_text([](const std::string& text) { return "[" + text + "]"; });
    main.facade().set_current_page("settings");
    main.window().requestActivate();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&main.window()));
    settle();
    // A narrow window drops the navigation bar, which changes how much of it the page gets.
    if (QQuickItem* built = item("settings_page"); built && built->width() != page_width) {
      main.window().setWidth(main.window().width() + page_width - static_cast<int>(built->width()));
    }
    settle_layout();
  }
  QQuickItem* item(const char* name) { return main.item(QString::fromUtf8(name)); }
  QQuickItem* scroll() { return item("settings-scroll"); }
  QQuickItem* flick() { return item("settings_scroll_flickable"); }
  QRectF in_page(const char* name) {
    QQuickItem* target = item(name);
    EXPECT_NE(target, nullptr) << name;
    if (!target) return {};
    return target->mapRectToItem(item("settings_page"), QRectF(0, 0, target->width(), target->height()));
  }
  double top_in_scroll(const char* name) { return item(name)->mapToItem(scroll(), QPointF(0, 0)).y(); }
  // Brings the target into the visible part of the page first, as a user scrolls before clicking, and waits
  // until it stays there: a focus change still pending can scroll the page to the control that takes it.
  void click(const char* name) {
    QQuickItem* target = item(name);
    ASSERT_NE(target, nullptr) << name;
    const auto centre = [&] { return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)); };
    for (int attempt = 0; attempt < 20; ++attempt) {
      scroll_into_view(target);
      const QPointF before = centre();
      settle_windows();
      if (centre() == before && in_view(target)) break;
    }
    ASSERT_TRUE(in_view(target)) << name << " does not stay in view";
    QTest::mouseClick(&main.window(), Qt::LeftButton, {}, centre().toPoint());
    settle();
  }
  // Runs the accessible action named `action` of the control, as a screen reader does: without a click or a key.
  void accessible_action(const char* name, const QString& action) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item(name));
    ASSERT_TRUE(accessible && accessible->actionInterface()) << name;
    accessible->actionInterface()->doAction(action);
    settle();
  }
  bool in_view(QQuickItem* target) {
    QQuickItem* view = flick();
    if (!view || !view->isAncestorOf(target)) return true;
    const double top = target->mapToItem(view, QPointF(0, 0)).y();
    return top >= 0 && top + target->height() <= view->height();
  }
  void scroll_into_view(QQuickItem* target) {
    QQuickItem* view = flick();
    if (!view || !view->isAncestorOf(target)) return;
    const double top = target->mapToItem(view, QPointF(0, 0)).y();
    if (top >= 0 && top + target->height() <= view->height()) return;
    const double last = std::max(view->property("contentHeight").toDouble() - view->height(), 0.0);
    const double content_y = view->property("contentY").toDouble();
    view->setProperty("contentY", std::clamp(content_y + top - 40, 0.0, last));
    settle();
  }
  bool has_focus(const char* name) {
    QQuickItem* focused = main.window().activeFocusItem();
    for (QQuickItem* at = focused; at; at = at->parentItem())
      if (at->objectName() == QString::fromUtf8(name)) return true;
    return false;
  }
  void wait_settled() { settle_windows(); }

  test::OffscreenMainWindow main;
};

}  // namespace rararodar::test
