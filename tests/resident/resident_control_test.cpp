/*
 * Runs hotkey changes through ResidentControl with both sides of the hand-over played by the test.
 * A requester thread asks for a prepare or a commit, which is posted as a task and waits in
 * ManualResidentThread until the test thread calls run_all. Grabs go to an in-memory set of
 * hotkeys, and the clock moves only by hand, so a commit deadline can pass without a real wait. Id
 * 17228 is the main slot's grab from the start and 17232 the one a changed main trigger gets, so
 * these two ids tell which configuration holds.
 */
#include "resident/resident_control.h"

#include "platform/memory/memory_global_hotkeys.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

namespace rararodar {
namespace {

using namespace std::chrono_literals;

// The position picks the slot: 0 is main, 1 history, 2 snippets, 3 the command palette.
const HotkeyConfig kDefaults{parse_double_tap_trigger("Ctrl+Shift+V"), parse_double_tap_trigger("Ctrl+Shift+Alt+V"),
                             parse_double_tap_trigger("Ctrl+Shift+S"), parse_double_tap_trigger("Ctrl+Shift+P")};
const ResidentResult kFailed = std::unexpected(ResidentError::HotkeyRegistrationFailed);

HotkeyConfig with_main(const char* text) {
  HotkeyConfig config = kDefaults;
  config[0] = parse_double_tap_trigger(text);
  return config;
}

class ManualClock final : public Clock {
 public:
  uint64_t now_ms() const override { return now.load(); }
  // Atomic, as requester threads may read the time while the test thread moves it on.
  std::atomic<uint64_t> now{1000};
};

// The resident thread, played by the test: posted tasks wait until the test runs them.
class ManualResidentThread {
 public:
  bool post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    posted_.notify_all();
    return true;
  }
  // Counts the tasks waiting now, not those posted so far: run_all empties the queue, so a later
  // wait_for_tasks(1) waits for a fresh post.
  void wait_for_tasks(size_t count) {
    std::unique_lock lock(mutex_);
    posted_.wait(lock, [&] { return tasks_.size() >= count; });
  }
  void run_all() {
    std::deque<std::function<void()>> tasks;
    {
      std::lock_guard lock(mutex_);
      // Taking the whole queue first lets the tasks run without the lock, which post needs too if
      // a task posts again. Whatever is posted during the pass stays for the next run_all.
      tasks.swap(tasks_);
    }
    for (auto& task : tasks) task();
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> tasks_;
};

// Members are built in the order they are declared, and control has to stay last: it takes the
// table, the clock and a poster that reaches thread through `this`. The table in turn needs keys,
// generation and double_press before it.
struct ControlRig {
  explicit ControlRig(ResidentControlTimings timings = {}) : control(poster(), table, clock, timings) {
    EXPECT_TRUE(table.register_initial(kDefaults).has_value());
  }
  ResidentControl::PostToResidentThread poster() {
    return [this](std::function<void()> task) { return thread.post(std::move(task)); };
  }
  bool pending() { return table.fields().lock()->pending; }

  MemoryGlobalHotkeys keys;
  std::shared_ptr<HotkeyGeneration> generation = std::make_shared<HotkeyGeneration>();
  std::shared_ptr<DoublePressConfigCell> double_press = std::make_shared<DoublePressConfigCell>("double press");
  HotkeyTable table{keys, generation, double_press};
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  ManualResidentThread thread;
  ResidentControl control;
};

// Runs `work` on a requester thread while the test plays the resident thread.
template <typename Work>
auto on_requester(Work work) {
  // Keep the returned future while running the tasks: a future from std::async blocks in its
  // destructor until the work ends, and that work is waiting for the thread that would be blocked.
  return std::async(std::launch::async, std::move(work));
}

TEST(ResidentControl, PrepareAndCommitRunOnTheResidentThread) {
  ControlRig rig;
  auto begun = on_requester([&] { return PendingHotkeyChange::begin(rig.control, with_main("Ctrl+Alt+V")); });
  // Without this wait run_all could find an empty queue, and the request posted afterwards would
  // get no answer.
  rig.thread.wait_for_tasks(1);
  rig.thread.run_all();
  auto pending = begun.get();
  ASSERT_TRUE(pending.has_value());
  EXPECT_TRUE(rig.pending());

  auto committed = on_requester([&] { return pending->commit(); });
  rig.thread.wait_for_tasks(1);
  rig.thread.run_all();
  EXPECT_EQ(committed.get(), ResidentResult{});
  EXPECT_EQ(rig.table.slot_for_id(17232), HotkeySlot::Main);
  // A committed change sends nothing more when it goes.
  { auto gone = std::move(*pending); }
  rig.thread.run_all();
  EXPECT_EQ(rig.table.slot_for_id(17232), HotkeySlot::Main);
  EXPECT_TRUE(rig.keys.grabbed().contains(17232));
}

TEST(ResidentControl, AnOpenChangeThatGoesIsRolledBack) {
  ControlRig rig;
  auto begun = on_requester([&] { return PendingHotkeyChange::begin(rig.control, with_main("Ctrl+Alt+V")); });
  rig.thread.wait_for_tasks(1);
  rig.thread.run_all();
  { auto pending = begun.get(); }
  // The change was dropped on the thread that also plays the resident one, so its rollback can run
  // only in this pass.
  rig.thread.run_all();
  EXPECT_FALSE(rig.pending());
  EXPECT_FALSE(rig.keys.grabbed().contains(17232));
}

TEST(ResidentControl, ASecondRequestWhileOneIsQueuedFailsAtOnce) {
  ControlRig rig;
  auto first = on_requester([&] { return rig.control.prepare(with_main("Ctrl+Alt+V")); });
  // Makes sure the first request holds the slot before the second one comes.
  rig.thread.wait_for_tasks(1);
  // Called on the test thread on purpose: the refusal has to come without any task being run, as
  // nobody else could run one here.
  auto second = rig.control.prepare(with_main("Ctrl+Alt+W"));
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error(), HotkeyGrabFailure{});
  rig.thread.run_all();
  EXPECT_TRUE(first.get().has_value());
}

TEST(ResidentControl, ACommitTakenUpAfterItsDeadlineIsRefusedAndTheNewGrabsGo) {
  ControlRig rig({2000ms, 10000ms});
  auto begun = on_requester([&] { return PendingHotkeyChange::begin(rig.control, with_main("Ctrl+Alt+V")); });
  rig.thread.wait_for_tasks(1);
  rig.thread.run_all();
  auto pending = begun.get();
  ASSERT_TRUE(pending.has_value());

  auto committed = on_requester([&] { return pending->commit(); });
  rig.thread.wait_for_tasks(1);
  // The commit is already queued with the clock at 1000. This takes it to 3001, which is 1 ms past
  // the 2000 ms allowed, before the task is run.
  rig.clock->now += 2001;
  rig.thread.run_all();
  EXPECT_EQ(committed.get(), kFailed);
  rig.thread.run_all();  // the rollback the failed commit queued
  EXPECT_FALSE(rig.pending());
  EXPECT_FALSE(rig.keys.grabbed().contains(17232));
  EXPECT_EQ(rig.table.slot_for_id(17228), HotkeySlot::Main);
}

TEST(ResidentControl, ARequestItsRequesterGaveUpOnIsNotRun) {
  ControlRig rig({2000ms, 20ms});
  // Nobody runs tasks during this call, so the 20 ms wait ends with the request not yet begun. The
  // task is still in the queue and must do nothing when run_all reaches it.
  auto prepared = rig.control.prepare(with_main("Ctrl+Alt+V"));
  ASSERT_FALSE(prepared.has_value());
  EXPECT_EQ(prepared.error(), HotkeyGrabFailure{});
  rig.thread.run_all();
  EXPECT_EQ(rig.keys.grab_calls(), 4);  // only the start's grabs
  EXPECT_FALSE(rig.pending());
}

TEST(ResidentControl, ARollbackThatFindsTheSlotBusyStillHappens) {
  ControlRig rig;
  auto begun = on_requester([&] { return PendingHotkeyChange::begin(rig.control, with_main("Ctrl+Alt+V")); });
  rig.thread.wait_for_tasks(1);
  rig.thread.run_all();
  auto pending = begun.get();
  ASSERT_TRUE(pending.has_value());
  // Another request waits in the slot while the open change is dropped.
  auto blocking = on_requester([&] { return rig.control.prepare(kDefaults); });
  // The blocking prepare must be in the slot before the open change is dropped, or the rollback
  // would not find it busy.
  rig.thread.wait_for_tasks(1);
  { auto gone = std::move(*pending); }
  rig.thread.run_all();
  EXPECT_FALSE(blocking.get().has_value());  // refused: a change was pending when it ran
  // Gives a turn to work that was queued after the first pass took its tasks.
  rig.thread.run_all();
  EXPECT_FALSE(rig.pending());
  EXPECT_FALSE(rig.keys.grabbed().contains(17232));
}

// Grabs that take their time, so the requester's wait runs out while the resident thread works.
class SlowHotkeys final : public GlobalHotkeys {
 public:
  explicit SlowHotkeys(MemoryGlobalHotkeys& inner) : inner_(inner) {}
  std::expected<void, HotkeyGrabError> grab(uint32_t id, uint32_t modifiers, uint32_t key) override {
    // Sleeps before the inner grab, so the requester's time runs out while the key is not yet
    // held.
    if (slow) std::this_thread::sleep_for(400ms);
    return inner_.grab(id, modifiers, key);
  }
  bool release(uint32_t id) override { return inner_.release(id); }
  std::atomic<bool> slow{false};

 private:
  MemoryGlobalHotkeys& inner_;
};

// The counterpart of the request given up before it began: here the wait of 100 ms ends inside a
// grab of 400 ms. Reporting a failure then would leave the requester believing nothing changed
// while the new key is held, so it has to wait for the record.
TEST(ResidentControl, ARequesterWhoseRequestIsUnderWayWaitsForTheRealAnswer) {
  MemoryGlobalHotkeys keys;
  SlowHotkeys slow(keys);
  HotkeyTable table(slow, std::make_shared<HotkeyGeneration>(), std::make_shared<DoublePressConfigCell>("double press"));
  ASSERT_TRUE(table.register_initial(kDefaults).has_value());
  ManualResidentThread thread;
  ResidentControl control([&](std::function<void()> task) { return thread.post(std::move(task)); }, table,
                          std::make_shared<ManualClock>(), {2000ms, 100ms});
  // Set only after register_initial, so the four grabs of the start are not slowed.
  slow.slow = true;
  auto prepared = on_requester([&] { return control.prepare(with_main("Ctrl+Alt+V")); });
  thread.wait_for_tasks(1);
  thread.run_all();
  auto record = prepared.get();
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->new_ids[0], 17232u);
}

}  // namespace
}  // namespace rararodar
