/*
 * Checks the hand-over of work to the Qt event loop: closures posted from other threads, timers
 * known by name, and hooks kept until a flush. Closures and timer actions wait until a test spins
 * the loop, while the flush calls the hooks directly. Timers and hooks sit in a registry that
 * outlives a single test, so the fixture resets it before and after each one.
 */
#include "runtime/ui_thread_dispatch.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace rararodar {
namespace {
using namespace std::chrono_literals;

class UiThreadDispatchTest : public ::testing::Test {
 protected:
  // QCoreApplication keeps references to argc and argv for its whole life, so they are static
  // rather than locals of SetUp.
  void SetUp() override {
    static int argc = 1;
    static char name[] = "ui_thread_dispatch_test";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QCoreApplication>(argc, argv);
    reset_ui_thread_registry();
  }
  void TearDown() override {
    // The registry is emptied before the application goes, so no timer or hook reaches the next
    // test.
    reset_ui_thread_registry();
    app_.reset();
  }
  // Runs the event loop until the condition holds or two seconds pass.
  static bool spin_until(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more, so a condition met in the last round before the time ran out still counts.
    return done();
  }
  // Takes the full time whatever happens, for checks that something does not fire.
  static void spin_for(std::chrono::milliseconds d) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < d.count()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  std::unique_ptr<QCoreApplication> app_;
};

TEST_F(UiThreadDispatchTest, ClosurePostedFromAnotherThreadRunsOnTheUiThread) {
  std::atomic<bool> ran_on_ui{false};
  auto ui_thread = std::this_thread::get_id();
  auto owned = std::make_unique<int>(7);  // move-only captures are fine
  std::thread([&, owned = std::move(owned)]() mutable {
    EXPECT_TRUE(post_to_ui_thread(
        [&, owned = std::move(owned)] { ran_on_ui = std::this_thread::get_id() == ui_thread && *owned == 7; }));
  }).join();
  EXPECT_FALSE(ran_on_ui);  // not before the loop runs
  EXPECT_TRUE(spin_until([&] { return ran_on_ui.load(); }));
}

TEST_F(UiThreadDispatchTest, PostWithoutApplicationIsDroppedAndReported) {
  app_.reset();
  bool ran = false;
  EXPECT_FALSE(post_to_ui_thread([&] { ran = true; }));
  EXPECT_FALSE(ran);
}

TEST_F(UiThreadDispatchTest, LaterTimerUnderTheSameNameReplacesTheEarlierOne) {
  std::string fired;
  restart_named_ui_timer(kQuickActionHideTimer, 30ms, [&] { fired += "first"; });
  restart_named_ui_timer(kQuickActionHideTimer, 30ms, [&] { fired += "second"; });
  // A different name leaves the other timer alone: at 1 ms it fires before the 30 ms one, giving
  // "+other" and then "second".
  start_named_timer(kCaptureWaitTimer, 1ms, [&] { fired += "+other"; });
  spin_for(150ms);
  EXPECT_EQ(fired, "+othersecond");
}

TEST_F(UiThreadDispatchTest, ZeroDelayRunsAfterTheCallerReturnedAndActionsMayStartTimers) {
  std::string order;
  start_named_timer(kQuickActionShowTimer, 0ms, [&] {
    order += "show;";
    restart_named_ui_timer(kQuickActionHideTimer, 1ms, [&] { order += "hide;"; });
  });
  order += "caller;";
  EXPECT_TRUE(spin_until([&] { return order == "caller;show;hide;"; })) << order;
}

TEST_F(UiThreadDispatchTest, CancelledTimerNeverFires) {
  bool fired = false;
  start_named_timer(kCaptureWaitTimer, 5ms, [&] { fired = true; });
  cancel_named_timer(kCaptureWaitTimer);
  EXPECT_FALSE(has_named_timer(kCaptureWaitTimer));
  spin_for(60ms);
  EXPECT_FALSE(fired);
}

TEST_F(UiThreadDispatchTest, FlushStopsPendingTimersRunsHooksInOrderAndClosesTheRegistry) {
  std::string log;
  bool timer_fired = false;
  start_named_timer(kSettingsThemeTimer, 5ms, [&] { timer_fired = true; });
  register_deferred_hook([&] { log += "a"; });
  register_deferred_hook([&] { log += "b"; });
  flush_deferred_hooks();
  EXPECT_EQ(log, "ab");
  // The flush closed the registry, so this start is ignored rather than queued.
  start_named_timer(kSettingsThemeTimer, 0ms, [&] { timer_fired = true; });
  EXPECT_FALSE(has_named_timer(kSettingsThemeTimer));
  spin_for(60ms);
  EXPECT_FALSE(timer_fired);
  flush_deferred_hooks();
  EXPECT_EQ(log, "ab");  // each hook ran once
}

TEST_F(UiThreadDispatchTest, ResetDropsHooksUnrunAndReopensTheRegistry) {
  bool hook_ran = false;
  register_deferred_hook([&] { hook_ran = true; });
  flush_deferred_hooks();
  hook_ran = false;
  // Registered while the registry is closed by the flush above; the reset then reopens it with no
  // hooks, so the next flush finds nothing to run.
  register_deferred_hook([&] { hook_ran = true; });
  reset_ui_thread_registry();
  flush_deferred_hooks();
  EXPECT_FALSE(hook_ran);
  // The flush closed the registry again, and the timers below would not start without this.
  reset_ui_thread_registry();
  int attempts = 0;
  // Each run starts the next under the name of the timer now firing, and that new timer must
  // survive: left goes from 20 down to 1, which makes 20 attempts.
  std::function<void(int)> prepare = [&](int left) {
    ++attempts;
    if (left > 1) start_named_timer(kQuickActionPrepareTimer, 1ms, [&, left] { prepare(left - 1); });
  };
  start_named_timer(kQuickActionPrepareTimer, 1ms, [&] { prepare(20); });
  EXPECT_TRUE(spin_until([&] { return attempts == 20 && !has_named_timer("none"); }));
  spin_for(30ms);
  EXPECT_EQ(attempts, 20);
}

}  // namespace
}  // namespace rararodar
