// The mouse buttons as the X server has them: a held button is down at once, a released one is not, the wheel
// never counts.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/x11/x11_pointer_buttons.h"
#include "support/xclip_runner.h"

namespace rararodar {
namespace {

using namespace std::chrono_literals;

bool xdotool(const std::string& action, const std::string& button) {
  const auto outcome = test::run_program({"xdotool", action, button}, "", false, 10s);
  return outcome && outcome->exit_status == 0;
}

TEST(X11PointerButtons, AHeldButtonIsDownUntilItIsReleased) {
  auto buttons = X11PointerButtons::open("");
  ASSERT_NE(buttons, nullptr);
  EXPECT_EQ(buttons->any_down(), false);
  for (const std::string button : {"1", "2", "3"}) {
    SCOPED_TRACE("button " + button);
    ASSERT_TRUE(xdotool("mousedown", button));
    EXPECT_EQ(buttons->any_down(), true);
    ASSERT_TRUE(xdotool("mouseup", button));
    EXPECT_EQ(buttons->any_down(), false);
  }
  ASSERT_TRUE(xdotool("mousedown", "5"));
  EXPECT_EQ(buttons->any_down(), false) << "a wheel notch is no held button";
  ASSERT_TRUE(xdotool("mouseup", "5"));
}

TEST(X11PointerButtons, NothingOpensWithoutADisplay) { EXPECT_EQ(X11PointerButtons::open(":4999"), nullptr); }

}  // namespace
}  // namespace rararodar
