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

// Owns a window whose home page slot is replaced by the page of sample buttons. Tests build a new
// one whenever they need buttons with untouched focus, checked state and colours.
struct Gallery {
  explicit Gallery(SystemColorScheme scheme = SystemColorScheme::light) : main(scheme) {
    main.item("slot_5_HomePage")->setProperty("source", main.fixture("AppButtonGalleryPage.qml"));
    // Handles the events posted by the page change before a test looks up its first button.
    QCoreApplication::processEvents();
  }
  // Records a failure for an unknown name but still returns null, because ASSERT cannot be used in
  // a function that returns a value. A caller that wants to stop there has to check the pointer
  // itself.
  QQuickItem* button(const char* name) {
    QQuickItem* found = main.item(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  OffscreenMainWindow main;
};

// Mouse events are sent in window coordinates, rounded to whole pixels. The point is worked out
// from the item's present place and size, so take it again after anything that changes the layout.
QPoint centre_in_window(QQuickItem* item) {
  return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// Builds the event by hand so that a case can choose the text, the modifiers and the auto-repeat
// flag. Only the press is sent, with no release, so a button that counts a click here has reacted
// to the press itself. sendEvent delivers before it returns, which is why the event can live on
// the stack.
void press_key(QQuickWindow& window, int key, Qt::KeyboardModifiers modifiers, const QString& text, bool repeat = false) {
  QKeyEvent event(QEvent::KeyPress, key, modifiers, text, repeat);
  QCoreApplication::sendEvent(&window, &event);
}

// Runs every listed way of activating a button and checks two results: how many times clicked()
// was emitted and whether the button ends up checked.
TEST(AppButton, ActivationTable) {
  enum class Way { click, space, ret, ctrl_enter, shift_space, repeated_return, accessible_press, letter };
  struct Case {
    const char* button;
    Way way;
    int clicks;
    bool checked_after;
  };
  // A Return marked as auto-repeat still counts as one click, while a letter counts as none. A
  // plain button stays unchecked after activation; button_checkable ends up checked and
  // button_checked ends up unchecked, so activation toggles in both directions. The disabled rows
  // expect no click by mouse, key or accessibility action.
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
    // A scoped enum has no printed form of its own, so the trace shows its position: ret appears
    // as 2.
    SCOPED_TRACE(testing::Message() << test.button << " way " << static_cast<int>(test.way));
    // A new gallery for each row, since a toggle or a focus left by one row would change the
    // result of the next.
    Gallery gallery;
    QQuickItem* button = gallery.button(test.button);
    ASSERT_NE(button, nullptr);
    // The signal is named as a string because the C++ type in hand is QQuickItem, which declares
    // no clicked signal to point to. The spy must exist before the action, as it counts only what
    // is emitted afterwards.
    QSignalSpy clicks(button, SIGNAL(clicked()));
    // Keys go to the item that has the focus, so the key rows request it first. The mouse and
    // accessibility rows do without, which shows that neither needs the focus beforehand.
    if (test.way != Way::click && test.way != Way::accessible_press) {
      QMetaObject::invokeMethod(button, "take_focus");
    }
    QQuickWindow& window = gallery.main.window();
    switch (test.way) {
      case Way::click: QTest::mouseClick(&window, Qt::LeftButton, {}, centre_in_window(button)); break;
      case Way::space: press_key(window, Qt::Key_Space, {}, QStringLiteral(" ")); break;
      case Way::ret: press_key(window, Qt::Key_Return, {}, QStringLiteral("\r")); break;
      // Key_Enter is the keypad's key, as opposed to Key_Return, and is sent here with Control and
      // no text. The button therefore has to go by the key code and cannot depend on a carriage
      // return in the text.
      case Way::ctrl_enter: press_key(window, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, QString()); break;
      case Way::shift_space: press_key(window, Qt::Key_Space, Qt::ShiftModifier, QStringLiteral(" ")); break;
      case Way::repeated_return: press_key(window, Qt::Key_Return, {}, QStringLiteral("\r"), true); break;
      case Way::letter: press_key(window, Qt::Key_A, {}, QStringLiteral("a")); break;
      case Way::accessible_press: {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(accessible, nullptr);
        ASSERT_NE(accessible->actionInterface(), nullptr);
        // Takes the route that assistive technology uses, with no pointer or key event involved.
        accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        break;
      }
    }
    EXPECT_EQ(clicks.count(), test.clicks);
    EXPECT_EQ(button->property("checked").toBool(), test.checked_after);
  }
}

// The fixture's click handler stores the checked value it sees. If clicked() came before the
// toggle, the button would still end up checked, but checked_seen_by_handler would be false; that
// is why both are tested.
TEST(AppButton, ClickedSeesTheToggledStateAndAClickTakesTheFocus) {
  Gallery gallery;
  QQuickItem* button = gallery.button("button_checkable");
  EXPECT_FALSE(button->property("focused").toBool());
  QTest::mouseClick(&gallery.main.window(), Qt::LeftButton, {}, centre_in_window(button));
  EXPECT_TRUE(button->property("checked").toBool());
  EXPECT_TRUE(button->property("checked_seen_by_handler").toBool());
  EXPECT_TRUE(button->property("focused").toBool());
  EXPECT_EQ(button->property("border").value<QObject*>()->property("width").toInt(), 2);
  // Checked, it has the accent fill: the ring is the text colour outside and the accent's foreground inside.
  EXPECT_EQ(button->property("border").value<QObject*>()->property("color").value<QColor>(), QColor(0, 0, 0, 0xE6));
  auto* inner_ring = button->findChild<QQuickItem*>(QStringLiteral("focus_ring_inner"));
  ASSERT_NE(inner_ring, nullptr);
  EXPECT_TRUE(inner_ring->isVisible());
  EXPECT_EQ(inner_ring->property("border").value<QObject*>()->property("color").value<QColor>(), QColor(Qt::white));
  // A disabled button cannot take the focus by a click.
  QQuickItem* disabled = gallery.button("button_disabled");
  QTest::mouseClick(&gallery.main.window(), Qt::LeftButton, {}, centre_in_window(disabled));
  EXPECT_FALSE(disabled->property("focused").toBool());
  // The click on the disabled button must not take the focus away from the one that had it either.
  EXPECT_TRUE(button->property("focused").toBool());
}

QColor color_of(QQuickItem* button, const char* name) { return button->property(name).value<QColor>(); }
// The border is a grouped property, an object with its own colour and width, so reading it takes
// two steps: first the object, then its property.
QColor border_color(QQuickItem* button) {
  return button->property("border").value<QObject*>()->property("color").value<QColor>();
}
int border_width(QQuickItem* button) {
  return button->property("border").value<QObject*>()->property("width").toInt();
}

// Each row gives a button, a scheme and a state, and the four values that must result: background,
// border colour, border width and foreground. The colours are read from the button's properties
// and not from pixels.
TEST(AppButton, ColoursFollowTheEffectiveSchemeAndState) {
  enum class State { rest, hover, press, focus };
  const QColor transparent(0, 0, 0, 0);
  const QColor light_accent(0x00, 0x5F, 0xB8);
  const QColor dark_accent(0x60, 0xCD, 0xFF);
  struct Case {
    const char* button;
    bool dark;
    State state;
    QColor background;
    QColor border;
    // With a width of 0 no border is drawn, yet the border colour still has its scheme's value and
    // is compared: button_subtle at rest in light expects #C8C8C8 at width 0. Focus raises the
    // width to 2 and changes the colour to the accent.
    int width;
    QColor foreground;
  };
  // The two danger buttons differ: button_danger uses its red for border and text, while
  // button_danger_primary looks like an ordinary primary button. Disabled buttons ignore hover and
  // press, but keep the border colour of their variant, as button_disabled_primary shows with the
  // accent.
  const std::vector<Case> cases = {
      {"button_default", false, State::rest, QColor("#E8E8E8"), QColor("#C8C8C8"), 1, QColor(0, 0, 0, 0xE6)},
      {"button_default", true, State::rest, QColor("#3B3B3B"), QColor("#555555"), 1, QColor("#FFFFFF")},
      {"button_default", false, State::hover, QColor("#DDDDDD"), QColor("#C8C8C8"), 1, QColor(0, 0, 0, 0xE6)},
      {"button_default", true, State::hover, QColor("#484848"), QColor("#555555"), 1, QColor("#FFFFFF")},
      // The focus moves on the click, not on the press.
      {"button_default", false, State::press, QColor("#D0D0D0"), QColor("#C8C8C8"), 1, QColor(0, 0, 0, 0xE6)},
      {"button_default", true, State::press, QColor("#303030"), QColor("#555555"), 1, QColor("#FFFFFF")},
      {"button_default", true, State::focus, QColor("#3B3B3B"), dark_accent, 2, QColor("#FFFFFF")},
      {"button_primary", false, State::rest, light_accent, light_accent, 1, QColor("#FFFFFF")},
      {"button_primary", true, State::hover, dark_accent, dark_accent, 1, QColor("#000000")},
      {"button_danger", false, State::rest, QColor("#E8E8E8"), QColor("#B42318"), 1, QColor("#B42318")},
      {"button_danger", true, State::rest, QColor("#3B3B3B"), QColor("#FFB4AB"), 1, QColor("#FFB4AB")},
      {"button_danger_primary", false, State::rest, light_accent, light_accent, 1, QColor("#FFFFFF")},
      {"button_subtle", false, State::rest, transparent, QColor("#C8C8C8"), 0, QColor(0, 0, 0, 0xE6)},
      {"button_subtle", true, State::hover, QColor("#484848"), QColor("#555555"), 0, QColor("#FFFFFF")},
      {"button_subtle", true, State::focus, transparent, dark_accent, 2, QColor("#FFFFFF")},
      {"button_link", false, State::hover, transparent, QColor("#C8C8C8"), 0, light_accent},
      {"button_link", true, State::press, transparent, QColor("#555555"), 0, dark_accent},
      {"button_link", true, State::focus, transparent, dark_accent, 2, dark_accent},
      {"button_tab", false, State::rest, transparent, QColor("#C8C8C8"), 0, QColor(0, 0, 0, 0xE6)},
      {"button_tab", true, State::hover, QColor("#484848"), QColor("#555555"), 0, QColor("#FFFFFF")},
      {"button_checked", true, State::rest, dark_accent, dark_accent, 1, QColor("#000000")},
      {"button_disabled", false, State::hover, QColor("#F0F0F0"), QColor("#C8C8C8"), 1, QColor("#777777")},
      {"button_disabled", true, State::press, QColor("#202020"), QColor("#555555"), 1, QColor("#888888")},
      {"button_disabled_primary", false, State::rest, QColor("#F0F0F0"), light_accent, 1, QColor("#777777")},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << test.button << (test.dark ? " dark" : " light") << " state "
                                    << static_cast<int>(test.state));
    Gallery gallery(SystemColorScheme::light);
    // The effective scheme, not the system one, decides: dark comes from the palette's setting.
    if (test.dark) gallery.main.loaded.palette->set_palette_color_scheme(1);
    QQuickItem* button = gallery.button(test.button);
    QQuickWindow& window = gallery.main.window();
    const QPoint centre = centre_in_window(button);
    QTest::mouseMove(&window, QPoint(990, 740));  // a fresh move, so that entering the button is seen
    switch (test.state) {
      case State::rest: QTest::mouseMove(&window, QPoint(990, 750)); break;
      case State::hover: QTest::mouseMove(&window, centre); break;
      // Only presses, and leaves the mouse button down while the colours are read. The release
      // follows after the checks, so that the pressed look is still there to compare and the next
      // row does not begin with a button held.
      case State::press: QTest::mousePress(&window, Qt::LeftButton, {}, centre); break;
      case State::focus:
        // The pointer goes away from the button first; otherwise the hover background could mix
        // with the focus look being checked.
        QTest::mouseMove(&window, QPoint(990, 750));
        QMetaObject::invokeMethod(button, "take_focus");
        break;
    }
    EXPECT_EQ(color_of(button, "color"), test.background);
    EXPECT_EQ(border_color(button), test.border);
    EXPECT_EQ(border_width(button), test.width);
    EXPECT_EQ(color_of(button, "foreground"), test.foreground);
    if (test.state == State::press) QTest::mouseRelease(&window, Qt::LeftButton, {}, centre);
  }
}

// Starts on a dark system scheme and sets the theme mode to Light, which must win over the system.
TEST(AppButton, SwitchingTheSchemeRecoloursWithoutRebuilding) {
  Gallery gallery(SystemColorScheme::dark);
  QQuickItem* button = gallery.button("button_default");
  EXPECT_EQ(color_of(button, "color"), QColor("#3B3B3B"));
  gallery.main.facade().set_theme_mode("Light");
  QCoreApplication::processEvents();
  // The same pointer as before the switch shows that the existing item was recoloured and not
  // replaced by a new one.
  EXPECT_EQ(gallery.button("button_default"), button);
  EXPECT_EQ(color_of(button, "color"), QColor("#E8E8E8"));
  // Back to "System" on a dark desktop: dark again, not the raw setting's light.
  gallery.main.facade().set_theme_mode("System");
  QCoreApplication::processEvents();
  EXPECT_EQ(color_of(button, "color"), QColor("#3B3B3B"));
  EXPECT_EQ(color_of(button, "foreground"), QColor("#FFFFFF"));
}

// Buttons without content show the smallest sizes: 32 by 32 for a normal button and 46 by 56 for a
// tab. The other buttons are then compared by height and corner radius, which do not depend on how
// wide the font draws the label.
TEST(AppButton, SizesOfTheVariants) {
  Gallery gallery;
  QQuickItem* empty = gallery.button("button_empty");
  EXPECT_EQ(empty->width(), 32);
  EXPECT_EQ(empty->height(), 32);
  QQuickItem* empty_tab = gallery.button("button_empty_tab");
  EXPECT_EQ(empty_tab->width(), 46);
  EXPECT_EQ(empty_tab->height(), 56);
  QQuickItem* link = gallery.button("button_link");
  EXPECT_EQ(link->height(), 20);
  // The link's minimum width equals its actual width, so it is no wider than it has to be.
  EXPECT_EQ(link->property("minimum_width").toDouble(), link->width());
  // The label is the only content of a link: no padding around it.
  QQuickItem* link_label = nullptr;
  // Keeps the last label found. The pointer stays null if there is none, and the assertion after
  // the loop then ends the test.
  for (QQuickItem* candidate : link->findChildren<QQuickItem*>(QStringLiteral("app_button_label"))) link_label = candidate;
  ASSERT_NE(link_label, nullptr);
  // Text widths can be fractions, so a difference of up to one pixel is accepted.
  EXPECT_NEAR(link->width(), link_label->implicitWidth(), 1.0);
  EXPECT_EQ(gallery.button("button_compact")->height(), 26);
  EXPECT_EQ(gallery.button("button_default")->height(), 32);
  EXPECT_EQ(gallery.button("button_tab")->height(), 56);
  EXPECT_EQ(gallery.button("button_tab")->property("radius").toDouble(), 0);
  EXPECT_EQ(gallery.button("button_default")->property("radius").toDouble(), 4);
}

// Follows one button from empty to labelled and back. The label must not exist at first, must be
// created once a text is set, and the width must return to the minimum when the text is cleared.
TEST(AppButton, AButtonShowingNothingBuildsNoContentRowUntilItGetsAText) {
  Gallery gallery;
  QQuickItem* empty = gallery.button("button_empty");
  EXPECT_EQ(empty->findChild<QQuickItem*>(QStringLiteral("app_button_label")), nullptr);
  empty->setProperty("text", QStringLiteral("A much longer label"));
  // Lets pending events run, so that the new row and its layout are in place before the label is
  // looked up and measured.
  QCoreApplication::processEvents();
  auto* label = empty->findChild<QQuickItem*>(QStringLiteral("app_button_label"));
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->isVisible());
  // The row's size reaches the button: the label and the default padding of 12 on each side.
  EXPECT_NEAR(empty->width(), label->implicitWidth() + 24, 1.0);
  empty->setProperty("text", QString());
  QCoreApplication::processEvents();
  EXPECT_EQ(empty->width(), 32);
}

// The trailing text and its spacer are hidden, not removed, when the text is emptied: they are
// still found by name afterwards and only their visibility changes. The accessible label is
// rebuilt from both texts at the same time.
TEST(AppButton, TrailingTextPartsComeAndGoWithTheText) {
  Gallery gallery;
  QQuickItem* item = gallery.button("button_menu_item");
  auto part = [item](const char* name) { return item->findChild<QQuickItem*>(QString::fromLatin1(name)); };
  EXPECT_TRUE(part("app_button_trailing")->isVisible());
  EXPECT_TRUE(part("app_button_spacer")->isVisible());
  // The trailing text sits at the right end: the row's right padding is 6 for a subtle button.
  const QPointF trailing_right = part("app_button_trailing")->mapToItem(item, QPointF(part("app_button_trailing")->width(), 0));
  EXPECT_EQ(trailing_right.x(), item->width() - 6);
  // Align start: the icon at the left edge with no padding.
  EXPECT_EQ(part("app_button_icon")->mapToItem(item, QPointF(0, 0)).x(), 0);
  EXPECT_EQ(item->property("accessible_label").toString(), QString::fromUtf8("変換画面へ送る, Ctrl+Enter"));
  item->setProperty("trailing_text", QString());
  // No events are processed in between, so the change must take effect as soon as the property is
  // set.
  EXPECT_FALSE(part("app_button_trailing")->isVisible());
  EXPECT_FALSE(part("app_button_spacer")->isVisible());
  EXPECT_EQ(item->property("accessible_label").toString(), QString::fromUtf8("変換画面へ送る"));
  item->setProperty("text", QString());
  item->setProperty("trailing_text", QStringLiteral("P"));
  // The comma depends only on the trailing text. An empty trailing text drops it, but an empty
  // main text does not, which gives ", P".
  EXPECT_EQ(item->property("accessible_label").toString(), QStringLiteral(", P"));
}

// Reads the buttons through Qt's accessibility interfaces, the same objects a screen reader is
// served from, and not through their QML properties.
TEST(AppButton, AssistiveTechnologySeesRoleNameAndStates) {
  Gallery gallery;
  QAccessibleInterface* checkable = QAccessible::queryAccessibleInterface(gallery.button("button_checkable"));
  ASSERT_NE(checkable, nullptr);
  EXPECT_EQ(checkable->role(), QAccessible::Button);
  EXPECT_EQ(checkable->text(QAccessible::Name), QString::fromUtf8("有効"));
  EXPECT_TRUE(checkable->state().checkable);
  EXPECT_FALSE(checkable->state().checked);
  // state() is asked again after the action, because the value it returned before is a copy that
  // does not change with the button.
  checkable->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(checkable->state().checked);
  // The press action does not move the focus.
  EXPECT_FALSE(gallery.button("button_checkable")->property("focused").toBool());

  QAccessibleInterface* menu_item = QAccessible::queryAccessibleInterface(gallery.button("button_menu_item"));
  ASSERT_NE(menu_item, nullptr);
  // The announced name includes the trailing text, so the shortcut shown at the right end is read
  // out with the label.
  EXPECT_EQ(menu_item->text(QAccessible::Name), QString::fromUtf8("変換画面へ送る, Ctrl+Enter"));
  // An ordinary button must not claim to be checkable, or it would be announced with a checked
  // state it does not have.
  EXPECT_FALSE(menu_item->state().checkable);

  QAccessibleInterface* disabled = QAccessible::queryAccessibleInterface(gallery.button("button_disabled"));
  ASSERT_NE(disabled, nullptr);
  // Qt 6.4 reports no disabled state for Quick items; a disabled button at least offers no focus.
  EXPECT_FALSE(disabled->state().focusable);
  // The counterpart to the check above: an enabled button does report itself as focusable, so the
  // disabled one's answer is a real difference and not just what all buttons return.
  EXPECT_TRUE(checkable->state().focusable);
}

}  // namespace
}  // namespace rararodar
