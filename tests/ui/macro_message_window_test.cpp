// The macro message window and its driver: a macro's thread posts a request into the slot and waits;
// the driver shows one window for it and hands the user's answer back.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "app/macro_editor/macro_message_driver.h"
#include "offscreen_window.h"

namespace rararodar {
namespace {

using test::settle;

// Base key of the requests; post replaces `second` with its call id, so that two requests of one
// test differ.
const MacroMessageKey kKey{std::string(64, 'a'), 7, 1};
using Outcome = std::pair<bool, uint8_t>;  // failed, code: what the waiting macro gets

// Depth-first search through the visual children, testing an item before its descendants, so the
// first match in that order wins. Null means that no item has the name.
QQuickItem* find_item(QQuickItem* item, const QString& name) {
  if (item->objectName() == name) return item;
  for (QQuickItem* child : item->childItems()) {
    if (QQuickItem* found = find_item(child, name)) return found;
  }
  return nullptr;
}

// A base class is built before the members of the derived one, so the application exists by the
// time Driven's QML engine is constructed.
struct ApplicationFirst {
  ApplicationFirst() { test::ensure_offscreen_application(); }
};

// Fixture that plays both sides: post runs the macro's side on a second thread, while the test
// thread refreshes the driver, works the window with events and collects the outcome with answer.
struct Driven : ApplicationFirst {
  Driven() {
    // Installed before any window is loaded, so that warnings from loading count as well.
    test::fail_on_program_qml_warnings(engine);
    driver = std::make_unique<MacroMessageDriver>(
        slot,
        [this] {
          // Counts the loads, so a test can tell a window that was kept from one made anew.
          ++windows_made;
          return load_macro_message_window(engine, provider);
        },
        [] { return QStringLiteral("Noto Sans Mono"); });
  }
  ~Driven() {
    // The slot is closed first, because that releases a macro still waiting in it; only then can
    // the wait end. The thread uses members of this object, so it has to finish before they go.
    // After get the future is no longer valid and there is nothing to wait for.
    slot->close();
    if (waiter.valid()) waiter.wait();
  }

  // Posts from another thread, as the host call service does, and waits until the slot holds it.
  void post(std::string text, std::string title, MessageButtons buttons, uint64_t call_id = 1) {
    // The texts are captured by value, since the thread goes on using them after post has
    // returned.
    waiter = std::async(std::launch::async, [this, text, title, buttons, call_id] {
      MacroMessageKey key = kKey;
      key.second = call_id;
      return submit_macro_message_request(slot, key, MessagePayload{text, title, buttons}, [this] {
        // Asked while the request waits: once `keep_waiting` is false, the request is withdrawn as
        // that of a stopped run.
        return keep_waiting.load() ? UserInteractionVerdict::GoOn : UserInteractionVerdict::RunStopped;
      });
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!slot->pending() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(slot->pending()) << "the message never reached the slot";
    // The driver is not started in the tests that use post, so it looks at the slot only when told
    // to; this call makes the window.
    driver->refresh();
    settle();
  }
  QQuickItem* item(const char* name) {
    MacroMessageWindow* shown = driver->shown_window();
    QQuickItem* found = shown ? find_item(shown->window().contentItem(), QString::fromUtf8(name)) : nullptr;
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  bool focused(const char* name) {
    QQuickItem* button = item(name);
    return button != nullptr && button->property("focused").toBool();
  }
  void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    // Uses the shown window without a test for null, so a window has to be up when a key is sent.
    QTest::keyClick(&driver->shown_window()->window(), key, modifiers);
    settle();
  }
  // The answer the waiting macro got; a request left unanswered is withdrawn after a while, so a
  // missing answer fails the test instead of hanging it.
  std::pair<bool, uint8_t> answer() {
    if (waiter.wait_for(std::chrono::seconds(2)) != std::future_status::ready) keep_waiting = false;
    // get can be called once for each post. The refresh after it lets the driver see that the
    // request is gone and close the window.
    auto result = waiter.get();
    driver->refresh();
    return result;
  }

  // Members are destroyed in reverse order, so the driver goes before the slot and the engine it
  // works with.
  QQmlEngine engine;
  FixedColorSchemeProvider provider{SystemColorScheme::light};
  std::shared_ptr<MacroMessageSlot> slot = std::make_shared<MacroMessageSlot>();
  std::unique_ptr<MacroMessageDriver> driver;
  // Atomic, because the test thread writes it while the waiting thread reads it.
  std::atomic<bool> keep_waiting{true};
  std::future<std::pair<bool, uint8_t>> waiter;
  int windows_made = 0;
};

TEST(MacroMessageWindow, ShowsTheRequestAndTheButtonsOfItsSet) {
  Driven driven;
  driven.post("1行目\n2行目", "確認", MessageButtons::Ok);
  MacroMessageWindow* shown = driven.driver->shown_window();
  ASSERT_NE(shown, nullptr);
  QQuickWindow& window = shown->window();
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.title(), QStringLiteral("Rararodar Macro Message"));
  EXPECT_EQ(window.minimumSize(), QSize(480, 300));
  EXPECT_EQ(driven.item("macro-message-title")->property("text").toString(), QString::fromUtf8("確認"));
  EXPECT_EQ(driven.item("macro-message-body")->property("text").toString(), QString::fromUtf8("1行目\n2行目"));
  EXPECT_TRUE(driven.item("macro-message-body")->property("readOnly").toBool());
  EXPECT_EQ(window.property("content_font_family").toString(), QStringLiteral("Noto Sans Mono"));
  EXPECT_FALSE(driven.item("macro-message-cancel")->isVisible());
  EXPECT_TRUE(driven.item("macro-message-ok")->property("primary").toBool());
  EXPECT_TRUE(driven.focused("macro-message-ok")) << "OK is the default button of the ok set";
  // Tab skips the hidden cancel button: OK -> stop -> OK.
  driven.key(Qt::Key_Tab);
  EXPECT_TRUE(driven.focused("macro-message-abort"));
  driven.key(Qt::Key_Tab);
  EXPECT_TRUE(driven.focused("macro-message-ok"));
  driven.key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(driven.focused("macro-message-abort"));
  // The focus is on the stop button by now, so Return presses that one and not the primary OK
  // button.
  driven.key(Qt::Key_Return);
  EXPECT_EQ(driven.answer(), Outcome(true, 2)) << "Return on the stop button stops the macro";
  EXPECT_EQ(driven.driver->shown_window(), nullptr) << "the next refresh closes the answered window";
}

// A message taller than its view: a click just above the view's lower edge reaches the text there, so the
// user can select from it; nothing unseen lies along that edge.
TEST(MacroMessageWindow, AClickJustAboveTheBodysLowerEdgeReachesTheText) {
  Driven driven;
  std::string text;
  // Sixty lines are meant to overfill the view; the assertion on the heights below confirms it.
  for (int i = 1; i <= 60; ++i) text += "line " + std::to_string(i) + "\n";
  driven.post(text, "確認", MessageButtons::Ok);
  QQuickItem* body = driven.item("macro-message-body");
  ASSERT_NE(body, nullptr);
  QQuickItem* view = test::enclosing_scroll_view(body);
  ASSERT_NE(view, nullptr);
  ASSERT_GT(body->height(), view->height() + 20) << "the text runs on under the edge";
  test::click_just_above_lower_edge(driven.driver->shown_window()->window(), view);
  settle();
  // The first lines have 7 characters with their line break, so position 20 is the end of the
  // third line. A click near the lower edge has to set the cursor further down than that.
  EXPECT_GT(body->property("cursorPosition").toInt(), 20);
}

TEST(MacroMessageWindow, AnswersOfTheOkCancelSet) {
  struct Case {
    const char* how;
    std::pair<bool, uint8_t> expected;
  };
  // Code 0 is OK and 1 is cancel, both without failure. Escape and closing the window by its frame
  // count as cancel.
  const Case cases[] = {{"enter", {false, 1}},  // the cancel button is the default here
                        {"ok", {false, 0}},
                        {"escape", {false, 1}},
                        {"frame", {false, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // A new fixture for each case, since a request takes one answer and is then done.
    Driven driven;
    driven.post("続けますか？", "マクロのメッセージ", MessageButtons::OkCancel);
    ASSERT_NE(driven.driver->shown_window(), nullptr);
    EXPECT_TRUE(driven.item("macro-message-cancel")->isVisible());
    EXPECT_TRUE(driven.item("macro-message-cancel")->property("primary").toBool());
    EXPECT_FALSE(driven.item("macro-message-ok")->property("primary").toBool());
    const std::string how = c.how;
    if (how == "enter") {
      driven.key(Qt::Key_Return);
    } else if (how == "ok") {
      QQuickItem* ok = driven.item("macro-message-ok");
      QTest::mouseClick(&driven.driver->shown_window()->window(), Qt::LeftButton, {},
                        ok->mapToScene({ok->width() / 2, ok->height() / 2}).toPoint());
      // A second press does not change the first answer.
      QTest::mouseClick(&driven.driver->shown_window()->window(), Qt::LeftButton, {},
                        ok->mapToScene({ok->width() / 2, ok->height() / 2}).toPoint());
    } else if (how == "escape") {
      driven.key(Qt::Key_Escape);
    } else {
      // The window refuses to close by itself but takes the attempt as the answer; the driver
      // removes it at the refresh.
      EXPECT_FALSE(driven.driver->shown_window()->window().close()) << "the window stays until the refresh";
      EXPECT_TRUE(driven.driver->shown_window()->window().isVisible());
    }
    EXPECT_EQ(driven.answer(), c.expected);
  }
}

TEST(MacroMessageWindow, AWithdrawnRequestLosesItsWindowAndTheNextGetsAFreshOne) {
  Driven driven;
  driven.post("first", "title", MessageButtons::Ok, 1);
  ASSERT_NE(driven.driver->shown_window(), nullptr);
  driven.keep_waiting = false;  // the run ended while the user looked at it
  // get returns once the withdrawal is through, so the refresh that follows finds the slot without
  // this request.
  EXPECT_EQ(driven.waiter.get(), Outcome(true, 2));
  driven.driver->refresh();
  EXPECT_EQ(driven.driver->shown_window(), nullptr);

  // Has to be set back before the next post, or the second request would be withdrawn like the
  // first.
  driven.keep_waiting = true;
  driven.post("second", "title", MessageButtons::Ok, 2);
  ASSERT_NE(driven.driver->shown_window(), nullptr);
  EXPECT_EQ(driven.item("macro-message-body")->property("text").toString(), QStringLiteral("second"));
  EXPECT_EQ(driven.windows_made, 2);
  driven.driver->refresh();
  EXPECT_EQ(driven.windows_made, 2) << "the same request keeps its window";
  driven.driver->stop();
  // Code 3 tells a closed slot from code 2, which a stopped run gives.
  EXPECT_EQ(driven.waiter.get(), Outcome(true, 3)) << "closing the slot releases the macro";
  EXPECT_EQ(driven.driver->shown_window(), nullptr);
}

TEST(MacroMessageAnswers, ButtonNumbersMapToAnswers) {
  EXPECT_EQ(message_answer_from_button(0), (MacroMessageAnswer{false, 0}));
  EXPECT_EQ(message_answer_from_button(1), (MacroMessageAnswer{false, 1}));
  // Only 0 and 1 are answers; any other number, negative ones included, gives the failure with
  // code 2, the same as stopping the macro.
  for (int other : {2, 3, -1, 255}) EXPECT_EQ(message_answer_from_button(other), (MacroMessageAnswer{true, 2})) << other;
}

// A started driver has no timer: each change of the slot brings its own refresh.
TEST(MacroMessageWindow, AStartedDriverFollowsTheSlotWithoutBeingAsked) {
  Driven driven;
  driven.driver->start();
  // qWaitFor runs the event loop while it waits, so the driver's own refreshes can arrive; nothing
  // in this test calls refresh.
  const auto wait_for_window = [&](bool shown) {
    return QTest::qWaitFor([&] { return (driven.driver->shown_window() != nullptr) == shown; }, 15000);
  };
  MacroMessageKey key = kKey;
  // Submitted directly and not through post, because post refreshes the driver itself and would
  // hide a missing notification.
  driven.waiter = std::async(std::launch::async, [&driven, key] {
    return submit_macro_message_request(driven.slot, key, MessagePayload{"text", "title", MessageButtons::Ok},
                                        [&driven] {
                                          return driven.keep_waiting.load() ? UserInteractionVerdict::GoOn
                                                                            : UserInteractionVerdict::RunStopped;
                                        });
  });
  ASSERT_TRUE(wait_for_window(true));
  driven.keep_waiting = false;  // the run ends: its request is withdrawn and the window goes
  ASSERT_TRUE(wait_for_window(false));
  EXPECT_EQ(driven.waiter.get(), Outcome(true, 2));
  // One request made one window, however many refreshes the slot's changes set off.
  EXPECT_EQ(driven.windows_made, 1);
}

}  // namespace
}  // namespace rararodar
