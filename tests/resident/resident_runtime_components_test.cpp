/*
 * Checks that a settings change is taken in steps: apply prepares it or returns null, commit puts
 * it in force, and rollback restores what was there. The hotkey tests use an in-memory grabber and
 * give the control a worker thread to post its tasks to. There apply already takes the new
 * combination beside the old one, and commit or rollback decides which stays. The startup tests
 * work on a desktop entry in a temporary folder, which stays untouched until commit.
 */
#include "resident/resident_runtime_components.h"

#include "platform/memory/memory_global_hotkeys.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <thread>

namespace rararodar {
namespace {

// A resident thread that runs posted tasks in order.
class TaskThread {
 public:
  TaskThread() : thread_([this] { run(); }) {}
  // Tasks queued before the stop still run: the loop ends only when the queue is empty, so the
  // join waits for them all.
  ~TaskThread() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  // Returns true even once stopping has begun, so a caller can't tell from the result whether its
  // task will run.
  bool post(std::function<void()> task) {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    wake_.notify_all();
    return true;
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
      if (tasks_.empty()) return;
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      // The task runs unlocked, so it may post another task without deadlock and other threads can
      // queue meanwhile.
      lock.unlock();
      task();
      lock.lock();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  // Declared last because the thread starts in the constructor and uses the mutex, condition,
  // queue and flag at once.
  std::thread thread_;
};

struct HotkeyRig {
  HotkeyRig() {
    // The default settings hold Ctrl+Shift+V, the combination the tests expect to see replaced by
    // Ctrl+Alt+V.
    EXPECT_TRUE(table.register_initial(parse_hotkey_config(old_settings)).has_value());
    new_settings.ui_hot_key = "Ctrl+Alt+V";
  }
  std::vector<MemoryGlobalHotkeys::Combination> combinations() {
    std::vector<MemoryGlobalHotkeys::Combination> out;
    for (const auto& [id, combination] : keys.grabbed()) out.push_back(combination);
    // Sorted by combination with the ids left out, so a before and after comparison holds even if
    // a hotkey comes back under another id.
    std::ranges::sort(out);
    return out;
  }
  bool grabs(uint32_t modifiers, uint32_t key) {
    const auto all = combinations();
    return std::ranges::find(all, MemoryGlobalHotkeys::Combination{modifiers, key}) != all.end();
  }

  AppSettings old_settings;
  AppSettings new_settings;
  MemoryGlobalHotkeys keys;
  HotkeyTable table{keys, std::make_shared<HotkeyGeneration>(), std::make_shared<DoublePressConfigCell>("double press")};
  // The lambda reaches the thread member, which is built after the control, so nothing may be
  // posted through it until the rig is complete.
  std::shared_ptr<ResidentControl> control = std::make_shared<ResidentControl>(
      [this](std::function<void()> task) { return thread.post(std::move(task)); }, table,
      std::make_shared<MonotonicClock>());
  HotkeyRuntimeComponent component{control};
  // Last: it is joined first, so a task still running never outlives the control or the table it uses.
  TaskThread thread;
};

TEST(HotkeyRuntime, CommitPutsTheNewHotkeysInForceAndALaterRollbackPutsTheOldOnesBack) {
  HotkeyRig rig;
  const auto before = rig.combinations();
  auto change = rig.component.apply(rig.old_settings, rig.new_settings, {SettingsChange::Hotkeys});
  ASSERT_NE(change, nullptr);
  EXPECT_TRUE(rig.grabs(kModControl | kModAlt, 'V'));
  EXPECT_TRUE(rig.grabs(kModControl | kModShift, 'V'));  // both held until the commit

  ASSERT_TRUE(change->commit());
  // A change commits once; the second call reports false and leaves the new hotkeys in force.
  EXPECT_FALSE(change->commit());
  EXPECT_FALSE(rig.grabs(kModControl | kModShift, 'V'));
  // The main slot is found under 17232 after the commit and under 17228 after the rollback, so the
  // lookup by id has to follow each switch.
  EXPECT_EQ(rig.table.slot_for_id(17232), HotkeySlot::Main);

  ASSERT_TRUE(change->rollback());
  EXPECT_EQ(rig.combinations(), before);
  EXPECT_EQ(rig.table.slot_for_id(17228), HotkeySlot::Main);
  EXPECT_TRUE(change->rollback());  // once only
}

TEST(HotkeyRuntime, RollbackBeforeCommitLetsTheNewGrabGo) {
  HotkeyRig rig;
  const auto before = rig.combinations();
  auto change = rig.component.apply(rig.old_settings, rig.new_settings, {SettingsChange::Hotkeys});
  ASSERT_NE(change, nullptr);
  ASSERT_TRUE(change->rollback());
  EXPECT_EQ(rig.combinations(), before);
  // Rollback also clears the pending entry, and the commit that follows is refused because nothing
  // is left to put in force.
  EXPECT_FALSE(rig.table.fields().lock()->pending);
  EXPECT_FALSE(change->commit());
}

TEST(HotkeyRuntime, NothingIsPreparedForAnUnreadableOrTakenHotkey) {
  HotkeyRig rig;
  rig.new_settings.ui_hot_key = "Hyper+V";
  EXPECT_EQ(rig.component.apply(rig.old_settings, rig.new_settings, {SettingsChange::Hotkeys}), nullptr);
  rig.new_settings.ui_hot_key = "Ctrl+Alt+V";
  // The text now parses, so this second null comes from the grab failing on a combination held
  // elsewhere.
  rig.keys.hold_elsewhere(kModControl | kModAlt, 'V');
  EXPECT_EQ(rig.component.apply(rig.old_settings, rig.new_settings, {SettingsChange::Hotkeys}), nullptr);
  EXPECT_FALSE(rig.table.fields().lock()->pending);
}

TEST(StartupRuntime, CommitWritesWhatTheSettingsSayAndRollbackWritesBackWhatWasThere) {
  test::TempFolder folder;
  // The test doesn't create the autostart folder, so the first commit has to succeed without it.
  const auto path = folder.path() / "autostart" / "rararodar.desktop";
  auto port = std::make_shared<DesktopAutoStartEntry>(path);
  const std::string command = R"("/opt/rararodar/rararodar")";
  StartupRuntimeComponent component(port, command);
  AppSettings off;
  AppSettings on;
  on.auto_start = true;

  auto switch_on = component.apply(off, on, {SettingsChange::Startup});
  ASSERT_NE(switch_on, nullptr);
  EXPECT_FALSE(std::filesystem::exists(path));  // nothing before the commit
  ASSERT_TRUE(switch_on->commit());
  EXPECT_EQ(port->read_autostart().value(), std::optional<std::string>(command));
  // No entry existed before the switch, so undoing it removes the file instead of writing an empty
  // one.
  ASSERT_TRUE(switch_on->rollback());
  EXPECT_FALSE(std::filesystem::exists(path));

  // Differs from the component's own command on purpose: rollback must restore this earlier text,
  // not the command it would write itself.
  ASSERT_TRUE(port->write_autostart(std::string(R"("/old/place/rararodar")")).has_value());
  auto switch_off = component.apply(on, off, {SettingsChange::Startup});
  ASSERT_NE(switch_off, nullptr);
  ASSERT_TRUE(switch_off->commit());
  EXPECT_FALSE(std::filesystem::exists(path));
  ASSERT_TRUE(switch_off->rollback());
  EXPECT_EQ(port->read_autostart().value(), std::optional<std::string>(R"("/old/place/rararodar")"));
}

TEST(StartupRuntime, NothingIsPreparedWhenTheEntryIsUnreadableOrThereIsNoCommand) {
  test::TempFolder folder;
  const auto path = folder.path() / "rararodar.desktop";
  AppSettings off;
  AppSettings on;
  on.auto_start = true;
  StartupRuntimeComponent without_command(std::make_shared<DesktopAutoStartEntry>(path), std::nullopt);
  EXPECT_EQ(without_command.apply(off, on, {SettingsChange::Startup}), nullptr);
  EXPECT_NE(without_command.apply(on, off, {SettingsChange::Startup}), nullptr);  // switching off needs none

  // The entry exists but has no Exec line. Unlike a missing file, which counts as switched off, it
  // stops the change from being prepared.
  std::ofstream(path) << "[Desktop Entry]\nType=Application\n";
  StartupRuntimeComponent component(std::make_shared<DesktopAutoStartEntry>(path), "\"/x\"");
  EXPECT_EQ(component.apply(off, on, {SettingsChange::Startup}), nullptr);
}

}  // namespace
}  // namespace rararodar
