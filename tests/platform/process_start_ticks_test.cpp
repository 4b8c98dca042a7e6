/*
 * Checks that the start time of the test's own process is positive and the same when read twice,
 * and that ids 0 and -1 give no value.
 */
#include "platform/x11/x11_paste_desktop.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace rararodar {
namespace {

TEST(ProcessStartTicks, ReadsOurOwnAndRefusesUnknownProcesses) {
  auto own = process_start_ticks(static_cast<std::int32_t>(getpid()));
  ASSERT_TRUE(own.has_value());
  EXPECT_GT(*own, 0u);
  EXPECT_EQ(process_start_ticks(static_cast<std::int32_t>(getpid())), own);
  EXPECT_FALSE(process_start_ticks(0).has_value());
  EXPECT_FALSE(process_start_ticks(-1).has_value());
}

}  // namespace
}  // namespace rararodar
