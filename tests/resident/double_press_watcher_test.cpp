#include "resident/double_press_watcher.h"

#include "platform/memory/memory_global_hotkeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "support/thread_switches.h"

namespace rararodar {
namespace {

constexpr std::string_view kWatcherThread = "rararodar-hotke";

bool wait_for(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

HotkeyConfig config_of(const char* main, const char* second = "") {
  return {parse_double_tap_trigger(main), parse_double_tap_trigger(second), HotkeyTrigger{}, HotkeyTrigger{}};
}

struct Poll {
  uint64_t at_ms;
  bool ctrl = false;
  bool shift = false;
};

// Feeds the polls to a detector with `config` and gives the times at which slot 0 fired.
std::vector<uint64_t> fired_at(const HotkeyConfig& config, const std::vector<Poll>& polls,
                               const HotkeyConfig* changed_from = nullptr, uint64_t change_at = 0) {
  DoublePressDetector detector;
  std::vector<uint64_t> times;
  for (const Poll& poll : polls) {
    const HotkeyConfig& current = changed_from && poll.at_ms < change_at ? *changed_from : config;
    for (HotkeySlot slot : detector.observe(poll.at_ms, current, ModifierKeysDown{poll.ctrl, poll.shift, false})) {
      if (slot == HotkeySlot::Main) times.push_back(poll.at_ms);
    }
  }
  return times;
}

std::vector<Poll> ctrl_downs(std::initializer_list<uint64_t> downs, uint64_t until) {
  std::vector<Poll> polls;
  for (uint64_t t = 0; t <= until; t += 50) {
    polls.push_back({t, std::ranges::find(downs, t) != downs.end()});
  }
  return polls;
}

TEST(DoublePressDetector, PressTimingTable) {
  const HotkeyConfig ctrl = config_of("ctrl*2");
  struct Case {
    const char* name;
    std::vector<Poll> polls;
    std::vector<uint64_t> fired;
  };
  const Case cases[] = {
      {"two taps 200 ms apart", ctrl_downs({100, 300}, 500), {300}},
      {"the third tap arms again, the fourth fires", ctrl_downs({100, 300, 500, 700}, 900), {300, 700}},
      {"400 ms apart is too late", ctrl_downs({100, 500, 900}, 1000), {}},
      {"350 ms apart is in time", ctrl_downs({100, 450}, 600), {450}},
      {"a held key is one press", {{0, true}, {50, true}, {100, true}, {150, true}, {200, false}}, {}},
      {"held, released, pressed again", {{0, true}, {50, true}, {100, false}, {150, true}}, {150}},
      {"another modifier does not count", {{0, false, true}, {50}, {100, false, true}}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fired_at(ctrl, c.polls), c.fired) << c.name;
  }
}

TEST(DoublePressDetector, AChangedTriggerForgetsAPressArmedBefore) {
  const HotkeyConfig ctrl = config_of("ctrl*2");
  const HotkeyConfig shift = config_of("shift*2");
  // Ctrl armed at 0 under the old trigger must not pair with the first Shift press at 100.
  const std::vector<Poll> polls{{0, true}, {50}, {100, false, true}, {150}, {200, false, true}};
  EXPECT_EQ(fired_at(shift, polls, &ctrl, 100), (std::vector<uint64_t>{200}));
}

TEST(DoublePressWatcher, SendsOneShowPerDoublePressAndEmptiesItsConfigurationWhenStopped) {
  auto cell = std::make_shared<DoublePressConfigCell>("double press");
  auto keys = std::make_shared<MemoryModifierKeyState>();
  auto generation = std::make_shared<HotkeyGeneration>();
  generation->set(7);
  auto [sender, receiver] = make_resident_command_channel();
  auto watcher = DoublePressWatcher::start(config_of("", "Shift*2"), cell, keys, generation, sender,
                                           std::chrono::milliseconds(10));
  ASSERT_NE(watcher, nullptr);
  const auto hold = [&](bool down) {
    keys->set(1, down);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  };
  hold(true);
  hold(false);
  hold(true);
  hold(false);
  watcher.reset();
  EXPECT_FALSE(cell->lock()->has_value());
  { auto dropped = std::move(sender); }

  auto command = receiver.receive();
  ASSERT_TRUE(command.has_value());
  EXPECT_EQ(command->generation, 7u);
  EXPECT_EQ(command->from_hotkey, 1);
  EXPECT_EQ(command->command, kResidentShow);
  EXPECT_EQ(command->page, 1);
  EXPECT_FALSE(receiver.receive().has_value());
}

// Wake-ups of the watcher thread over a stretch of time in which nothing changes.
uint64_t watcher_wakeups_over(std::chrono::milliseconds stretch) {
  const auto before = test::switches_of_thread_named(kWatcherThread);
  std::this_thread::sleep_for(stretch);
  const auto after = test::switches_of_thread_named(kWatcherThread);
  EXPECT_TRUE(before && after) << "no thread named " << kWatcherThread;
  return before && after ? *after - *before : UINT64_MAX;
}

TEST(DoublePressWatcher, SleepsWithoutPollingWhileNoSlotHoldsADoublePressOrWhileSuspended) {
  auto cell = std::make_shared<DoublePressConfigCell>("double press");
  auto keys = std::make_shared<MemoryModifierKeyState>();
  auto generation = std::make_shared<HotkeyGeneration>();
  auto [sender, receiver] = make_resident_command_channel();
  HotkeyConfig combination_only{};
  combination_only[0] = {.kind = HotkeyTriggerKind::Combination, .modifiers = kModControl | kModShift, .virtual_key = 'V'};
  // A 5 ms period would wake the thread about 60 times in the stretch below.
  const auto period = std::chrono::milliseconds(5);
  const auto stretch = std::chrono::milliseconds(300);
  auto watcher = DoublePressWatcher::start(combination_only, cell, keys, generation, sender, period);
  ASSERT_NE(watcher, nullptr);
  ASSERT_TRUE(wait_for([] { return test::switches_of_thread_named(kWatcherThread).has_value(); }));
  EXPECT_LE(watcher_wakeups_over(stretch), 2u);
  EXPECT_EQ(keys->reads(), 0);

  // A setting changed while the watcher sleeps: the new double press is watched at once and fires.
  ASSERT_TRUE(cell->store(config_of("Ctrl*2")));
  ASSERT_TRUE(wait_for([&] { return keys->reads() > 0; }));
  for (bool down : {true, false, true}) {
    keys->set(0, down);
    const int seen = keys->reads();
    ASSERT_TRUE(wait_for([&] { return keys->reads() > seen + 1; }));
  }
  keys->set(0, false);
  std::optional<ResidentCommand> command;
  ASSERT_TRUE(wait_for([&] { return (command = receiver.try_receive()).has_value(); }));
  EXPECT_EQ(command->command, kResidentShow);
  EXPECT_EQ(command->page, 0);

  // A hotkey field recording keys suspends the watcher: it sleeps then too.
  watcher->set_suspended(true);
  const int reads_before = keys->reads();
  EXPECT_LE(watcher_wakeups_over(stretch), 2u);
  EXPECT_LE(keys->reads(), reads_before + 1);  // a scan that had begun may still finish
  watcher->set_suspended(false);
  ASSERT_TRUE(wait_for([&] { return keys->reads() > reads_before + 1; }));
}

}  // namespace
}  // namespace rararodar
