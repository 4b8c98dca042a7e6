#include "resident/double_press_watcher.h"

#include "platform/memory/memory_global_hotkeys.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace rararodar {
namespace {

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
    for (uint8_t slot : detector.observe(poll.at_ms, current, ModifierKeysDown{poll.ctrl, poll.shift, false})) {
      if (slot == 0) times.push_back(poll.at_ms);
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

TEST(DoublePressWatcher, ReadsTheKeyboardOnlyWhileATriggerIsADoublePress) {
  auto cell = std::make_shared<DoublePressConfigCell>("double press");
  auto keys = std::make_shared<MemoryModifierKeyState>();
  auto generation = std::make_shared<HotkeyGeneration>();
  auto [sender, receiver] = make_resident_command_channel();
  HotkeyConfig combination_only{};
  combination_only[0] = {.kind = HotkeyTriggerKind::Combination, .modifiers = kModControl | kModShift, .virtual_key = 'V'};
  auto watcher = DoublePressWatcher::start(combination_only, cell, keys, generation, sender,
                                           std::chrono::milliseconds(10));
  ASSERT_NE(watcher, nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(keys->reads(), 0);

  // A setting changed while the watcher runs: the new double press is watched and fires.
  **cell->lock() = config_of("Ctrl*2");
  for (bool down : {true, false, true, false}) {
    keys->set(0, down);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
  EXPECT_GT(keys->reads(), 0);
  watcher.reset();
  { auto dropped = std::move(sender); }
  auto command = receiver.receive();
  ASSERT_TRUE(command.has_value());
  EXPECT_EQ(command->command, kResidentShow);
  EXPECT_EQ(command->page, 0);
  EXPECT_FALSE(receiver.receive().has_value());
}

}  // namespace
}  // namespace rararodar
