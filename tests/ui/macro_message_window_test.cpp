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

const std::string kLaunchId(64, 'a');

QQuickItem* find_item(QQuickItem* item, const QString& name) {
  if (item->objectName() == name) return item;
  for (QQuickItem* child : item->childItems()) {
    if (QQuickItem* found = find_item(child, name)) return found;
  }
  return nullptr;
}

struct ApplicationFirst {
  ApplicationFirst() { test::ensure_offscreen_application(); }
};

struct Driven : ApplicationFirst {
  Driven() {
    driver = std::make_unique<MacroMessageDriver>(
        slot,
        [this] {
          ++windows_made;
          return load_macro_message_window(engine, provider);
        },
        [] { return QStringLiteral("Noto Sans Mono"); });
  }
  ~Driven() {
    slot->close();
    if (waiter.valid()) waiter.wait();
  }

  // Posts from another thread, as the host call service does, and waits until the slot holds it.
  void post(std::string text, std::string title, MessageButtons buttons, uint64_t call_id = 1) {
    waiter = std::async(std::launch::async, [this, text, title, buttons, call_id] {
      return slot->post_and_wait(kLaunchId, 7, call_id, MessagePayload{text, title, buttons},
                                 [this] { return keep_waiting.load(); });
    });
    for (int i = 0; i < 200 && !slot->pending(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
    QTest::keyClick(&driver->shown_window()->window(), key, modifiers);
    settle();
  }
  // The answer the waiting macro got; a request left unanswered is withdrawn after a while, so a
  // missing answer fails the test instead of hanging it.
  std::expected<MessageAnswer, MessagePostError> answer() {
    if (waiter.wait_for(std::chrono::seconds(2)) != std::future_status::ready) keep_waiting = false;
    auto result = waiter.get();
    driver->refresh();
    return result;
  }

  QQmlEngine engine;
  FixedColorSchemeProvider provider{SystemColorScheme::light};
  std::shared_ptr<MacroMessageSlot> slot = std::make_shared<MacroMessageSlot>();
  std::unique_ptr<MacroMessageDriver> driver;
  std::atomic<bool> keep_waiting{true};
  std::future<std::expected<MessageAnswer, MessagePostError>> waiter;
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
  driven.key(Qt::Key_Return);
  EXPECT_EQ(driven.answer(), (MessageAnswer{true, 2})) << "Return on the stop button stops the macro";
  EXPECT_EQ(driven.driver->shown_window(), nullptr) << "the next refresh closes the answered window";
}

TEST(MacroMessageWindow, AnswersOfTheOkCancelSet) {
  struct Case {
    const char* how;
    MessageAnswer expected;
  };
  const Case cases[] = {{"enter", {false, 1}},  // the cancel button is the default here
                        {"ok", {false, 0}},
                        {"escape", {false, 1}},
                        {"frame", {false, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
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
  EXPECT_EQ(driven.waiter.get(), std::unexpected(MessagePostError::Withdrawn));
  driven.driver->refresh();
  EXPECT_EQ(driven.driver->shown_window(), nullptr);

  driven.keep_waiting = true;
  driven.post("second", "title", MessageButtons::Ok, 2);
  ASSERT_NE(driven.driver->shown_window(), nullptr);
  EXPECT_EQ(driven.item("macro-message-body")->property("text").toString(), QStringLiteral("second"));
  EXPECT_EQ(driven.windows_made, 2);
  driven.driver->refresh();
  EXPECT_EQ(driven.windows_made, 2) << "the same request keeps its window";
  driven.driver->stop();
  EXPECT_EQ(driven.waiter.get(), std::unexpected(MessagePostError::SlotClosed));
  EXPECT_EQ(driven.driver->shown_window(), nullptr);
}

TEST(MacroMessageSlot, RefusesBadRequestsAndTakesOnlyTheMatchingFirstAnswer) {
  MacroMessageSlot slot;
  const auto refused = [&slot](std::string launch, std::string text, std::string title) {
    return slot.post_and_wait(launch, 1, 1, MessagePayload{text, title, MessageButtons::Ok}, [] { return false; });
  };
  EXPECT_EQ(refused("short", "text", "title"), std::unexpected(MessagePostError::InvalidRequest));
  EXPECT_EQ(refused(kLaunchId, "", "title"), std::unexpected(MessagePostError::InvalidRequest));
  EXPECT_EQ(refused(kLaunchId, std::string(16385, 'x'), "title"), std::unexpected(MessagePostError::InvalidRequest));
  EXPECT_EQ(refused(kLaunchId, "text", "two\nlines"), std::unexpected(MessagePostError::InvalidRequest));
  EXPECT_EQ(refused(kLaunchId, "text\u202E", "title"), std::unexpected(MessagePostError::InvalidRequest));
  EXPECT_EQ(refused(kLaunchId, std::string(16384, 'x'), "tab\tfree"),
            std::unexpected(MessagePostError::InvalidRequest));
  EXPECT_EQ(refused(kLaunchId, "a\tb\r\nc", "title"), std::unexpected(MessagePostError::Withdrawn))
      << "tabs and line breaks pass; the request was stored, then withdrawn";

  auto waiter = std::async(std::launch::async, [&slot] {
    return slot.post_and_wait(kLaunchId, 3, 4, MessagePayload{"text", "title", MessageButtons::Ok}, nullptr);
  });
  std::optional<PendingMacroMessage> pending;
  for (int i = 0; i < 200 && !(pending = slot.pending()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(pending);
  MessageIdentity other = pending->identity;
  other.call_id = 5;
  EXPECT_FALSE(slot.answer(other, message_answer_from_button(0)));
  EXPECT_TRUE(slot.answer(pending->identity, message_answer_from_button(-1)));
  EXPECT_FALSE(slot.answer(pending->identity, message_answer_from_button(0)));
  EXPECT_EQ(waiter.get(), (MessageAnswer{true, 2})) << "any other button number stops the macro";
  slot.close();
  EXPECT_EQ(refused(kLaunchId, "text", "title"), std::unexpected(MessagePostError::SlotClosed));
}

}  // namespace
}  // namespace rararodar
