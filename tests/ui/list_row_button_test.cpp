// The row button of the lists against the compact AppButton it stands in for: the same pixels in every state
// and scheme, and the same activation and accessible face. The pairs come from a fixture shown in the home
// page's slot.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QKeyEvent>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <string>
#include <vector>

#include "offscreen_window.h"

namespace rararodar {
namespace {

using test::OffscreenMainWindow;

// Loads a page of button pairs into an offscreen window, where app_ and row_ items of the same
// kind stand side by side. The pixel tests bring one button at a time into a state, grab the
// window and compare the crops; the behaviour tests send input to a row_ button and count the
// signals it raises. Pointer and focus belong to the window and outlast a grab, so window_in_state
// resets both before it sets up the next state. The behaviour tests build a new window for each
// case instead.
struct Pairs {
  explicit Pairs(SystemColorScheme scheme) : main(scheme) {
    main.item("slot_5_HomePage")->setProperty("source", main.fixture("ListRowButtonPairsPage.qml"));
    QCoreApplication::processEvents();
  }
  // A missing item is recorded as a failure and null is returned, because ASSERT macros cannot be
  // used in a function that returns a value. Callers stop on null themselves before they use the
  // pointer.
  QQuickItem* button(const std::string& name) {
    QQuickItem* found = main.item(QString::fromStdString(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  OffscreenMainWindow main;
};

// Scene coordinates are the window's own, which is what the QTest mouse functions expect; toPoint
// rounds to whole pixels.
QPoint centre_in_window(QQuickItem* item) {
  return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// Failure traces print the state as its number: 0 rest, 1 hover, 2 press, 3 focus.
enum class State { rest, hover, press, focus };

// toAlignedRect rounds outwards, so pixels an item covers only in part are included: from 10.5 to
// 30.5 becomes 10 to 31, 21 pixels wide.
QRect area_in_window(QQuickItem* item) {
  return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
}

// The window's pixels with `button` in `state`, the pointer and the keys taken away from every other button first.
QImage window_in_state(OffscreenMainWindow& main, QQuickItem* button, State state) {
  QQuickWindow& window = main.window();
  // Two different points, so at least one of them is a real change of position wherever the
  // pointer was before.
  QTest::mouseMove(&window, QPoint(990, 740));
  QTest::mouseMove(&window, QPoint(990, 750));
  // The focused item gives up its focus first: a focus scope that is handed the focus passes it on
  // to the child it remembers, so the old button could otherwise light up again.
  if (QQuickItem* focused = window.activeFocusItem()) focused->setFocus(false);
  window.contentItem()->forceActiveFocus();
  const QPoint centre = centre_in_window(button);
  switch (state) {
    case State::rest: break;
    case State::hover: QTest::mouseMove(&window, centre); break;
    // The button stays down until the image is taken; a full click here would show the state after
    // the release.
    case State::press: QTest::mousePress(&window, Qt::LeftButton, {}, centre); break;
    case State::focus: QMetaObject::invokeMethod(button, "take_focus"); break;
  }
  const QImage image = test::settled_grab(window);
  // Without this release the next grab would begin with the mouse button still held. Releasing
  // over the button completes a click, whose effect on the focus the next call's reset takes away.
  if (state == State::press) QTest::mouseRelease(&window, Qt::LeftButton, {}, centre);
  return image;
}

// The rectangle is in item units and the copy in image pixels, so the crop relies on a device
// pixel ratio of 1.
QImage pixels_in_state(OffscreenMainWindow& main, QQuickItem* button, State state) {
  return window_in_state(main, button, state).copy(area_in_window(button));
}

// The result is the worst single channel of the worst pixel, not a sum: (10, 20, 30) against (14,
// 20, 21) gives 9. The loops follow the size of a, so b must be at least as large.
int largest_channel_difference(const QImage& a, const QImage& b) {
  int largest = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QColor p = a.pixelColor(x, y);
      const QColor q = b.pixelColor(x, y);
      largest = std::max({largest, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                          std::abs(p.blue() - q.blue()), std::abs(p.alpha() - q.alpha())});
    }
  }
  return largest;
}

// The largest difference between two window images outside the given rectangles.
int largest_difference_outside(const QImage& a, const QImage& b, const std::vector<QRect>& left_out) {
  // QImage shares its data until it is written to, so painting on these copies leaves the caller's
  // images as they were.
  QImage masked_a = a;
  QImage masked_b = b;
  for (const QRect& rect : left_out) {
    for (QImage* image : {&masked_a, &masked_b}) {
      // QRect's bottom() and right() are the last row and column inside the rectangle, hence <= in
      // both loops. Painting the same black into both images makes their difference there 0 and
      // keeps the coordinates of the rest.
      for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) image->setPixelColor(x, y, Qt::black);
      }
    }
  }
  return largest_channel_difference(masked_a, masked_b);
}

// Covers 2 schemes, 4 kinds and 4 states, 32 pairs of crops in all, with one window per scheme.
TEST(ListRowButton, LooksAsTheCompactAppButtonInEveryStateAndScheme) {
  // These are the name endings the pairs share: flat_icon stands for app_flat_icon and
  // row_flat_icon.
  const char* const kinds[] = {"flat_icon", "framed_icon", "label", "disabled"};
  for (const SystemColorScheme scheme : {SystemColorScheme::light, SystemColorScheme::dark}) {
    Pairs pairs(scheme);
    for (const char* kind : kinds) {
      for (const State state : {State::rest, State::hover, State::press, State::focus}) {
        SCOPED_TRACE(testing::Message() << kind << (scheme == SystemColorScheme::dark ? " dark" : " light")
                                        << " state " << static_cast<int>(state));
        QQuickItem* app = pairs.button(std::string("app_") + kind);
        QQuickItem* row = pairs.button(std::string("row_") + kind);
        ASSERT_TRUE(app && row);
        const QImage expected = pixels_in_state(pairs.main, app, state);
        const QImage actual = pixels_in_state(pairs.main, row, state);
        // The pixel loop follows one image's size only, so a button of another size has to stop
        // the test here.
        ASSERT_EQ(actual.size(), expected.size());
        // The limit holds for each channel on its 0 to 255 scale, so a small shade difference
        // passes while a misplaced edge or a wrong colour does not.
        EXPECT_LE(largest_channel_difference(actual, expected), 8);
      }
    }
  }
}

// A row's buttons change their looks while they rest (the row selected recolours the icon, a pin frames the
// flat button, an unpin flattens it again) as often as they are hovered, focused and pressed. Through all of it
// each draws its icon in its own rectangle, as the AppButton beside it does, and nothing anywhere else.
TEST(ListRowButton, DrawsItsIconInItsOwnRectangleThroughEveryChange) {
  // A step describes a change on top of what the steps before it left behind, except for the icon
  // colour, which each step states in full.
  struct Step {
    const char* name;
    State state;
    bool toggles_frame;
    const char* icon_color;  // nullptr: the colour of the palette's text
  };
  // The order matters. The frame flipped at "frame toggled" stays through "recoloured again" and
  // "press" until "frame toggled back", so recolouring and pressing are also seen with the other
  // frame, for the flat and the framed kind alike.
  const std::vector<Step> steps = {
      {"hover", State::hover, false, nullptr},
      {"rest", State::rest, false, nullptr},
      {"recoloured", State::rest, false, "#2A7AE2"},
      {"focus", State::focus, false, "#2A7AE2"},
      {"colour back", State::rest, false, nullptr},
      {"frame toggled", State::rest, true, nullptr},
      {"recoloured again", State::rest, false, "#B42318"},
      {"press", State::press, false, "#B42318"},
      {"frame toggled back", State::rest, true, "#B42318"},
      {"colour back again", State::rest, false, nullptr},
  };
  for (const SystemColorScheme scheme : {SystemColorScheme::light, SystemColorScheme::dark}) {
    for (const char* kind : {"flat_icon", "framed_icon"}) {
      Pairs pairs(scheme);
      QQuickItem* app = pairs.button(std::string("app_") + kind);
      QQuickItem* row = pairs.button(std::string("row_") + kind);
      ASSERT_TRUE(app && row);
      // Measured once, before the first step, so both buttons have to keep their place and size
      // through all the changes.
      const std::vector<QRect> pair_areas = {area_in_window(app), area_in_window(row)};
      // The reference for everything outside the two buttons, taken before any property is
      // changed.
      const QImage untouched = window_in_state(pairs.main, row, State::rest);
      for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << kind << (scheme == SystemColorScheme::dark ? " dark" : " light") << " after "
                                        << step.name);
        // Both buttons get the change before either is grabbed, so the crops compare like with
        // like.
        for (QQuickItem* button : {app, row}) {
          if (step.toggles_frame) button->setProperty("subtle", !button->property("subtle").toBool());
          // icon_color is not reset when a step returns to the palette's colour. After "colour
          // back" it still holds #2A7AE2, and colorize_icon alone has to keep that colour from
          // showing.
          button->setProperty("colorize_icon", step.icon_color == nullptr);
          if (step.icon_color != nullptr) button->setProperty("icon_color", QColor(step.icon_color));
        }
        const QImage expected = pixels_in_state(pairs.main, app, step.state);
        // The whole window is kept this time, because one grab serves both checks: the row
        // button's own area, and all that lies outside the pair.
        const QImage window = window_in_state(pairs.main, row, step.state);
        EXPECT_LE(largest_channel_difference(window.copy(area_in_window(row)), expected), 8) << "the icon in place";
        EXPECT_LE(largest_difference_outside(window, untouched, pair_areas), 8) << "nothing drawn elsewhere";
      }
    }
  }
}

TEST(ListRowButton, ActsAndShowsItselfToAssistiveTechnologyAsAnAppButton) {
  enum class Way { click, double_click, space, ret, ctrl_enter, repeated_return, accessible_press, letter };
  struct Case {
    const char* button;
    Way way;
    int clicks;
  };
  // A double click holds two presses but counts as one activation. A Return marked as an
  // auto-repeat still activates, a letter does not, and a disabled button ignores pointer, key and
  // accessible press alike.
  const std::vector<Case> cases = {
      {"row_label", Way::click, 1},           {"row_flat_icon", Way::double_click, 1},
      {"row_label", Way::space, 1},
      {"row_flat_icon", Way::ret, 1},         {"row_flat_icon", Way::ctrl_enter, 1},
      {"row_framed_icon", Way::repeated_return, 1}, {"row_label", Way::accessible_press, 1},
      {"row_label", Way::letter, 0},          {"row_disabled", Way::click, 0},
      {"row_disabled", Way::space, 0},        {"row_disabled", Way::accessible_press, 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << test.button << " way " << static_cast<int>(test.way));
    Pairs pairs(SystemColorScheme::light);
    QQuickItem* button = pairs.button(test.button);
    ASSERT_NE(button, nullptr);
    // The signal is declared in QML and has no C++ member to point to, so the spy finds it by its
    // text. It must be in place before the input is sent.
    QSignalSpy clicks(button, SIGNAL(clicked()));
    // Keys go to whichever item has the focus, so the button takes it first. A single click and an
    // accessible press must work without that.
    if (test.way != Way::click && test.way != Way::accessible_press) QMetaObject::invokeMethod(button, "take_focus");
    QQuickWindow& window = pairs.main.window();
    // The event goes straight to the window, which hands it to the focused item before sendEvent
    // returns. No key release follows, so the button has to act on the press itself.
    const auto press = [&](int key, Qt::KeyboardModifiers modifiers, const QString& text, bool repeat = false) {
      QKeyEvent event(QEvent::KeyPress, key, modifiers, text, repeat);
      QCoreApplication::sendEvent(&window, &event);
    };
    switch (test.way) {
      case Way::click: QTest::mouseClick(&window, Qt::LeftButton, {}, centre_in_window(button)); break;
      case Way::double_click: QTest::mouseDClick(&window, Qt::LeftButton, {}, centre_in_window(button)); break;
      case Way::space: press(Qt::Key_Space, {}, QStringLiteral(" ")); break;
      case Way::ret: press(Qt::Key_Return, {}, QStringLiteral("\r")); break;
      case Way::ctrl_enter: press(Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, QString()); break;
      case Way::repeated_return: press(Qt::Key_Return, {}, QStringLiteral("\r"), true); break;
      case Way::letter: press(Qt::Key_A, {}, QStringLiteral("a")); break;
      case Way::accessible_press: {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(accessible, nullptr);
        // Goes through the accessibility interface alone, with neither pointer nor focus on the
        // button.
        accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        break;
      }
    }
    EXPECT_EQ(clicks.count(), test.clicks);
  }

  // A new window, so the focus seen below can only come from the click made here.
  Pairs pairs(SystemColorScheme::light);
  QQuickItem* label = pairs.button("row_label");
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::Button);
  EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Open menu"));
  EXPECT_TRUE(accessible->state().focusable);
  QTest::mouseClick(&pairs.main.window(), Qt::LeftButton, {}, centre_in_window(label));
  EXPECT_TRUE(label->property("focused").toBool()) << "a click takes the keys, as an AppButton's does";
  EXPECT_FALSE(QAccessible::queryAccessibleInterface(pairs.button("row_disabled"))->state().focusable);
}


// A list that walks its rows itself takes Tab from its rows' buttons: told so, the button keeps the keys and
// raises tab_pressed with the direction; Ctrl+Tab and Alt+Tab stay the window's. Left alone, Tab moves the keys on.
TEST(ListRowButton, TakesTabOnlyWhenToldAndRaisesItsDirection) {
  struct Case {
    bool takes_tab;
    int key;
    Qt::KeyboardModifiers modifiers;
    int raised;  // -1: none, 0: forward, 1: backward
  };
  // Shift+Tab can arrive as Key_Backtab or as Key_Tab with Shift, and both have to mean backward.
  const std::vector<Case> cases = {
      {true, Qt::Key_Tab, {}, 0},
      {true, Qt::Key_Backtab, Qt::ShiftModifier, 1},
      {true, Qt::Key_Tab, Qt::ShiftModifier, 1},
      {true, Qt::Key_Tab, Qt::ControlModifier, -1},
      {true, Qt::Key_Tab, Qt::AltModifier, -1},
      {false, Qt::Key_Tab, {}, -1},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << "takes_tab " << test.takes_tab << " key " << test.key << " modifiers "
                                    << test.modifiers.toInt());
    Pairs pairs(SystemColorScheme::light);
    QQuickItem* button = pairs.button("row_label");
    ASSERT_NE(button, nullptr);
    button->setProperty("takes_tab", test.takes_tab);
    QSignalSpy raised(button, SIGNAL(tab_pressed(bool)));
    QMetaObject::invokeMethod(button, "take_focus");
    // Without the focus the key would go to another item, and the cases that expect no signal
    // would pass without testing anything.
    ASSERT_TRUE(button->hasActiveFocus());
    QKeyEvent event(QEvent::KeyPress, test.key, test.modifiers, QString());
    QCoreApplication::sendEvent(&pairs.main.window(), &event);
    // Stops the test on a wrong count, since reading the first signal below needs one to be there.
    ASSERT_EQ(raised.count(), test.raised < 0 ? 0 : 1);
    // For Ctrl+Tab and Alt+Tab only the missing signal is checked, not where the focus ends up.
    if (test.raised >= 0) {
      EXPECT_EQ(raised.front().front().toBool(), test.raised == 1);
      EXPECT_TRUE(button->hasActiveFocus()) << "the keys stay for the list to move";
    } else if (test.modifiers == Qt::NoModifier) {
      EXPECT_FALSE(button->hasActiveFocus()) << "Tab moves along the window's chain";
    }
  }
}

}  // namespace
}  // namespace rararodar
