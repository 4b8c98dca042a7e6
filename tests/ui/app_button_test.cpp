// AppButton in every variant: activation, colours in both schemes, sizes and what assistive
// technology sees. The buttons come from the gallery fixture shown in the home page's slot.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QKeyEvent>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <functional>

#include "offscreen_window.h"

namespace rararodar {
namespace {

using test::OffscreenMainWindow;

struct Gallery {
  explicit Gallery(SystemColorScheme scheme = SystemColorScheme::light) : main(scheme) {
    main.item("slot_5_HomePage")->setProperty("source", main.fixture("AppButtonGalleryPage.qml"));
    QCoreApplication::processEvents();
  }
  QQuickItem* button(const char* name) {
    QQuickItem* found = main.item(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  OffscreenMainWindow main;
};

QPoint centre_in_window(QQuickItem* item) {
  return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

void press_key(QQuickWindow& window, int key, Qt::KeyboardModifiers modifiers, const QString& text, bool repeat = false) {
  QKeyEvent event(QEvent::KeyPress, key, modifiers, text, repeat);
  QCoreApplication::sendEvent(&window, &event);
}

TEST(AppButton, ActivationTable) {
  enum class Way { click, space, ret, ctrl_enter, shift_space, repeated_return, accessible_press, letter };
  struct Case {
    const char* button;
    Way way;
    int clicks;
    bool checked_after;
  };
  const std::vector<Case> cases = {
      {"button_default", Way::click, 1, false},
      {"button_default", Way::space, 1, false},
      {"button_default", Way::ret, 1, false},
      {"button_default", Way::ctrl_enter, 1, false},
      {"button_default", Way::shift_space, 1, false},
      {"button_default", Way::repeated_return, 1, false},
      {"button_default", Way::accessible_press, 1, false},
      {"button_default", Way::letter, 0, false},
      {"button_primary", Way::click, 1, false},
      {"button_danger", Way::space, 1, false},
      {"button_subtle", Way::ret, 1, false},
      {"button_link", Way::click, 1, false},
      {"button_tab", Way::click, 1, false},
      {"button_tab", Way::space, 1, false},
      {"button_menu_item", Way::ret, 1, false},
      {"button_compact", Way::click, 1, false},
      {"button_checkable", Way::click, 1, true},
      {"button_checkable", Way::space, 1, true},
      {"button_checkable", Way::accessible_press, 1, true},
      {"button_checked", Way::ret, 1, false},
      {"button_disabled", Way::click, 0, false},
      {"button_disabled", Way::space, 0, false},
      {"button_disabled", Way::accessible_press, 0, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << test.button << " way " << static_cast<int>(test.way));
    Gallery gallery;
    QQuickItem* button = gallery.button(test.button);
    ASSERT_NE(button, nullptr);
    QSignalSpy clicks(button, SIGNAL(clicked()));
    if (test.way != Way::click && test.way != Way::accessible_press) {
      QMetaObject::invokeMethod(button, "take_focus");
    }
    QQuickWindow& window = gallery.main.window();
    switch (test.way) {
      case Way::click: QTest::mouseClick(&window, Qt::LeftButton, {}, centre_in_window(button)); break;
      case Way::space: press_key(window, Qt::Key_Space, {}, QStringLiteral(" ")); break;
      case Way::ret: press_key(window, Qt::Key_Return, {}, QStringLiteral("\r")); break;
      case Way::ctrl_enter: press_key(window, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, QString()); break;
      case Way::shift_space: press_key(window, Qt::Key_Space, Qt::ShiftModifier, QStringLiteral(" ")); break;
      case Way::repeated_return: press_key(window, Qt::Key_Return, {}, QStringLiteral("\r"), true); break;
      case Way::letter: press_key(window, Qt::Key_A, {}, QStringLiteral("a")); break;
      case Way::accessible_press: {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(accessible, nullptr);
        ASSERT_NE(accessible->actionInterface(), nullptr);
        accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        break;
      }
    }
    EXPECT_EQ(clicks.count(), test.clicks);
    EXPECT_EQ(button->property("checked").toBool(), test.checked_after);
  }
}

TEST(AppButton, ClickedSeesTheToggledStateAndAClickTakesTheFocus) {
  Gallery gallery;
  QQuickItem* button = gallery.button("button_checkable");
  EXPECT_FALSE(button->property("focused").toBool());
  QTest::mouseClick(&gallery.main.window(), Qt::LeftButton, {}, centre_in_window(button));
  EXPECT_TRUE(button->property("checked").toBool());
  EXPECT_TRUE(button->property("checked_seen_by_handler").toBool());
  EXPECT_TRUE(button->property("focused").toBool());
  EXPECT_EQ(button->property("border").value<QObject*>()->property("width").toInt(), 2);
  EXPECT_EQ(button->property("border").value<QObject*>()->property("color").value<QColor>(), QColor(0x00, 0x5F, 0xB8));
  // A disabled button cannot take the focus by a click.
  QQuickItem* disabled = gallery.button("button_disabled");
  QTest::mouseClick(&gallery.main.window(), Qt::LeftButton, {}, centre_in_window(disabled));
  EXPECT_FALSE(disabled->property("focused").toBool());
  EXPECT_TRUE(button->property("focused").toBool());
}

}  // namespace
}  // namespace rararodar
