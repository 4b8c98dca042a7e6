/*
 * Drives the clipboard listener with a fake update source, from start through delivery to stop.
 * The listener registers a callback with the source on its own thread, and each change the test
 * makes passes through that callback into a queue read by the sequence receiver. Stopping
 * unregisters the callback and disconnects the queue, and the returned report tells which steps
 * were confirmed. Delays and a held removal in the source bring out the paths where a start or a
 * stop runs out of time and the thread finishes later by itself.
 */
#include "clipboard/clipboard_listener.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>

namespace rararodar {
namespace {

using namespace std::chrono_literals;

// A clipboard whose changes the test makes by hand. Registration can fail, be slow, or have its removal held.
class FakeUpdateSource final : public ClipboardUpdateSource {
 public:
  // Read without the mutex, so a test can poll the number while change() holds the lock.
  std::uint32_t sequence_number() override { return sequence_.load(); }

  std::optional<ClipboardUpdateListenerId> add_update_listener(std::function<void(std::uint32_t)> on_update) override {
    // The delay and the refusal come before the lock, so a slow registration does not block
    // change() or listener_count().
    if (registration_delay.count() > 0) std::this_thread::sleep_for(registration_delay);
    if (refuse_registration) return std::nullopt;
    std::lock_guard lock(mutex_);
    listeners_.emplace(++last_id_, std::move(on_update));
    return last_id_;
  }

  bool remove_update_listener(ClipboardUpdateListenerId id) override {
    // Waits before taking the lock, so the source stays usable meanwhile. A promise hands out its
    // future only once, so a source with hold_removal set can serve just one removal.
    if (hold_removal) removal_released.get_future().wait();
    std::lock_guard lock(mutex_);
    const bool removed = listeners_.erase(id) == 1;
    // Counted after the erase and under the lock, so a test that sees the count and then asks for
    // listener_count() finds the entry gone.
    removals.fetch_add(1);
    return removed;
  }

  // One change of the content, reported the way the clipboard thread does.
  void change() {
    std::lock_guard lock(mutex_);
    // fetch_add returns the old value, hence the + 1: the first change after the initial 100
    // reports 101.
    const std::uint32_t number = sequence_.fetch_add(1) + 1;
    // The callbacks run under the lock, so none can be running once a removal has returned. A
    // callback must not add or remove listeners, as this mutex is not recursive.
    for (auto& [id, listener] : listeners_) listener(number);
  }

  size_t listener_count() {
    std::lock_guard lock(mutex_);
    return listeners_.size();
  }

  // These three settings are plain fields that the listener's thread reads, so a test sets them
  // before it starts the listener.
  std::chrono::milliseconds registration_delay{0};
  bool refuse_registration = false;
  bool hold_removal = false;
  std::promise<void> removal_released;
  std::atomic<int> removals{0};

 private:
  std::mutex mutex_;
  std::atomic<std::uint32_t> sequence_{100};
  std::map<ClipboardUpdateListenerId, std::function<void(std::uint32_t)>> listeners_;
  ClipboardUpdateListenerId last_id_ = 0;
};

// Polls every millisecond and returns false once the timeout has passed, so a condition that never
// comes true fails the test instead of hanging it.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 15s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(ClipboardListenerTest, EveryChangeReachesTheReceiverOnceInOrderWhileItIsBusy) {
  FakeUpdateSource source;
  auto listener = start_clipboard_listener(source);
  ASSERT_TRUE(listener.has_value());
  auto receiver = listener->take_sequence_receiver();
  ASSERT_TRUE(receiver.has_value());
  // The receiver can be taken once only; a second request gets nothing.
  EXPECT_FALSE(listener->take_sequence_receiver().has_value());

  std::thread changes([&] {
    for (int i = 0; i < 1000; ++i) source.change();
  });
  // Nobody receives until every change was reported: the numbers queue up.
  ASSERT_TRUE(wait_until([&] { return source.sequence_number() == 1100; }));
  for (std::uint32_t expected = 101; expected <= 1100; ++expected) {
    // The source raises its number before it calls the listeners, so the last number may still be
    // on its way here; the timeout leaves room for that.
    auto number = receiver->receive_for(15s);
    ASSERT_TRUE(number.has_value());
    ASSERT_EQ(*number, expected);
  }
  changes.join();
  // The channel is still connected while the listener runs, so an empty queue ends in TimedOut and
  // not in Disconnected.
  EXPECT_EQ(receiver->receive_for(20ms).error(), ClipboardSequenceReceiver::Empty::TimedOut);
}

TEST(ClipboardListenerTest, StopEndsTheThreadCleanlyAndDisconnectsTheChannel) {
  FakeUpdateSource source;
  auto listener = start_clipboard_listener(source);
  ASSERT_TRUE(listener.has_value());
  auto receiver = listener->take_sequence_receiver();
  source.change();

  const ClipboardListenerStopReport report = stop_clipboard_listener(*listener);
  EXPECT_EQ(report, (ClipboardListenerStopReport{true, true, true, true, true}));
  EXPECT_EQ(source.listener_count(), 0u);
  EXPECT_EQ(receiver->receive_for(1s).value(), 101u);  // sent before the stop, still delivered
  EXPECT_EQ(receiver->receive_for(1s).error(), ClipboardSequenceReceiver::Empty::Disconnected);

  // A second stop has nothing left to do.
  EXPECT_EQ(stop_clipboard_listener(*listener), (ClipboardListenerStopReport{false, false, false, true, false}));
}

TEST(ClipboardListenerTest, ChangesAfterTheCaptureThreadIsGoneAreDroppedSilently) {
  FakeUpdateSource source;
  auto listener = start_clipboard_listener(source);
  ASSERT_TRUE(listener.has_value());
  // Resetting the temporary destroys the receiver at once, so both changes below are sent with
  // nobody left to take them.
  listener->take_sequence_receiver().reset();
  source.change();
  source.change();
  EXPECT_EQ(stop_clipboard_listener(*listener), (ClipboardListenerStopReport{true, true, true, true, true}));
}

TEST(ClipboardListenerTest, RefusedRegistrationIsReportedWithItsMessage) {
  FakeUpdateSource source;
  source.refuse_registration = true;
  auto listener = start_clipboard_listener(source);
  ASSERT_FALSE(listener.has_value());
  EXPECT_EQ(listener.error(), ClipboardListenerError::ListenerRegistration);
  EXPECT_STREQ(clipboard_listener_error_message(listener.error()), "Clipboard update listener registration failed.");
}

TEST(ClipboardListenerTest, ALateStartIsAWindowCreationFailureAndTheLateThreadCleansUp) {
  FakeUpdateSource source;
  source.registration_delay = 300ms;
  // The start waits 50 ms while the registration takes 300 ms, so it gives up long before the
  // thread can answer.
  auto listener = start_clipboard_listener(source, 50ms);
  ASSERT_FALSE(listener.has_value());
  EXPECT_EQ(listener.error(), ClipboardListenerError::WindowCreation);
  // The thread registers later, finds nobody waiting and unregisters again.
  EXPECT_TRUE(wait_until([&] { return source.removals.load() == 1; }));
  EXPECT_EQ(source.listener_count(), 0u);
}

TEST(ClipboardListenerTest, AStopThatGetsNoAnswerReportsOnlyThePostedMessageAndDetachesTheThread) {
  FakeUpdateSource source;
  source.hold_removal = true;
  {
    auto listener = start_clipboard_listener(source);
    ASSERT_TRUE(listener.has_value());
    // The removal is held, so no confirmation can arrive within the 50 ms.
    EXPECT_EQ(stop_clipboard_listener(*listener, 50ms), (ClipboardListenerStopReport{true, false, false, false, false}));
    drop_clipboard_listener(*listener);  // stops again (no answer either) and detaches
  }
  // Released only after the listener was dropped; any earlier and the stop could still get its
  // answer.
  source.removal_released.set_value();
  // The detached thread still uses the source, so the test must see the removal finish before the
  // source is destroyed.
  EXPECT_TRUE(wait_until([&] { return source.removals.load() == 1; }));
  // The source's lock is free once the detached thread has left the removal; it touches only its own state
  // from there, so the source may go.
  EXPECT_EQ(source.listener_count(), 0u);
}

TEST(ClipboardListenerTest, ErrorMessagesFollowTheirCodes) {
  const std::pair<ClipboardListenerError, const char*> cases[] = {
      {ClipboardListenerError::WorkerSpawn, "Clipboard monitor could not start its worker."},
      {ClipboardListenerError::ClassRegistration, "Clipboard monitor window class registration failed."},
      {ClipboardListenerError::WindowCreation, "Clipboard monitor message window could not be created."},
      {ClipboardListenerError::ListenerRegistration, "Clipboard update listener registration failed."},
      {ClipboardListenerError::MessageLoop, "Clipboard monitor message loop failed."},
  };
  for (const auto& [code, message] : cases) EXPECT_STREQ(clipboard_listener_error_message(code), message);
}

}  // namespace
}  // namespace rararodar
