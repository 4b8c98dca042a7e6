/*
 * Checks which window becomes the paste target when the hotkey is pressed. Arming reads the window
 * in front and stores it in the slot with the time, unless that window belongs to the program
 * itself, in which case the slot keeps what it had. The one test goes through these cases in order
 * on a single slot, so each step depends on what the step before left there.
 */
#include "platform/paste_target.h"

#include <gtest/gtest.h>

namespace rararodar {
namespace {

constexpr std::int32_t kOwnProcess = 321;
constexpr DesktopWindow kTerminal{0x400001, 100, 5000};
// Carries kOwnProcess as its process id, which is how arming recognises the program's own window.
constexpr DesktopWindow kOurWindow{0x600001, kOwnProcess, 9000};
constexpr DesktopWindow kEditor{0x500001, 200, 6000};

class ManualClock final : public Clock {
 public:
  uint64_t now_ms() const override { return now; }
  uint64_t now = 1000;
};

class FrontDesktop final : public PasteDesktop {
 public:
  std::optional<DesktopWindow> active_window() override { return front; }
  std::optional<DesktopWindow> describe_window(std::uint64_t) override { return std::nullopt; }
  bool activate(std::uint64_t) override { return false; }
  bool send_paste_keys() override { return false; }
  std::optional<DesktopWindow> front;
};

// The palette's hotkey pressed over the program's own window must not make that window the target.
TEST(ArmPasteTarget, AHotkeyOverTheProgramsOwnWindowKeepsTheEarlierTarget) {
  PasteTargetSlot slot("paste target");
  FrontDesktop desktop;
  ManualClock clock;

  desktop.front = kOurWindow;
  EXPECT_FALSE(arm_paste_target(slot, desktop, clock, kOwnProcess)) << "nothing armed before: still nothing";
  EXPECT_FALSE(slot.lock()->has_value());

  desktop.front = kTerminal;
  ASSERT_TRUE(arm_paste_target(slot, desktop, clock, kOwnProcess));
  clock.now = 2000;
  desktop.front = kOurWindow;
  // True because the target armed earlier still stands, not because this press stored one; the
  // time stays at 1000 although the clock shows 2000.
  EXPECT_TRUE(arm_paste_target(slot, desktop, clock, kOwnProcess));
  ASSERT_TRUE(slot.lock()->has_value());
  EXPECT_EQ((*slot.lock())->window, kTerminal);
  EXPECT_EQ((*slot.lock())->armed_at_ms, 1000u) << "kept as it was armed";

  // Another program's window replaces it; with no own process given, any window does.
  desktop.front = kEditor;
  EXPECT_TRUE(arm_paste_target(slot, desktop, clock, kOwnProcess));
  EXPECT_EQ((*slot.lock())->window, kEditor);
  desktop.front = kOurWindow;
  EXPECT_TRUE(arm_paste_target(slot, desktop, clock));
  EXPECT_EQ((*slot.lock())->window, kOurWindow);

  desktop.front = std::nullopt;
  // Unlike the program's own window, no window at all discards the earlier target.
  EXPECT_FALSE(arm_paste_target(slot, desktop, clock, kOwnProcess));
  EXPECT_FALSE(slot.lock()->has_value()) << "no window in front clears the target";
}

}  // namespace
}  // namespace rararodar
