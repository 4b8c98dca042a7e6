#include "platform/termination_signals.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>

#include <atomic>

namespace rararodar {
namespace {

bool readable(int fd) {
  pollfd entry{fd, POLLIN, 0};
  return ::poll(&entry, 1, 0) == 1 && (entry.revents & POLLIN) != 0;
}

std::atomic<int> g_earlier_handler_calls{0};
extern "C" void earlier_handler(int) { g_earlier_handler_calls.fetch_add(1); }

// Without the watch the default action ends the process at once, skipping the program's ordered exit.
TEST(TerminationSignals, EachSignalBecomesReadableNewsAndTheEarlierHandlersComeBack) {
  struct sigaction earlier {};
  earlier.sa_handler = earlier_handler;
  sigemptyset(&earlier.sa_mask);
  ASSERT_EQ(::sigaction(SIGTERM, &earlier, nullptr), 0);
  ASSERT_EQ(::sigaction(SIGINT, &earlier, nullptr), 0);
  ASSERT_EQ(::sigaction(SIGHUP, &earlier, nullptr), 0);
  {
    auto signals = TerminationSignals::install();
    ASSERT_TRUE(signals.has_value()) << signals.error();
    EXPECT_FALSE(readable((*signals)->descriptor()));
    EXPECT_FALSE((*signals)->take());
    EXPECT_FALSE(TerminationSignals::install().has_value()) << "one watch at a time";

    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
      ASSERT_EQ(::raise(signal), 0);
      EXPECT_TRUE(readable((*signals)->descriptor())) << signal;
      EXPECT_TRUE((*signals)->take());
      EXPECT_FALSE((*signals)->take()) << "the news is taken once";
    }
    // Many signals before the reader comes are one piece of news, and none is lost or blocks the handler.
    for (int i = 0; i < 10000; ++i) ::raise(SIGTERM);
    EXPECT_TRUE((*signals)->take());
    EXPECT_EQ(g_earlier_handler_calls.load(), 0);
  }
  ASSERT_EQ(::raise(SIGTERM), 0);
  ASSERT_EQ(::raise(SIGINT), 0);
  ASSERT_EQ(::raise(SIGHUP), 0);
  EXPECT_EQ(g_earlier_handler_calls.load(), 3);
  EXPECT_TRUE(TerminationSignals::install().has_value()) << "a new watch may start once the old one is gone";
  signal(SIGTERM, SIG_DFL);
  signal(SIGINT, SIG_DFL);
  signal(SIGHUP, SIG_DFL);
}

// Started with nohup, the program is meant to outlive its terminal.
TEST(TerminationSignals, AnIgnoredHangUpStaysIgnored) {
  ASSERT_NE(::signal(SIGHUP, SIG_IGN), SIG_ERR);
  {
    auto signals = TerminationSignals::install();
    ASSERT_TRUE(signals.has_value()) << signals.error();
    ASSERT_EQ(::raise(SIGHUP), 0);
    EXPECT_FALSE((*signals)->take());
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_TRUE((*signals)->take());
  }
  struct sigaction after {};
  ASSERT_EQ(::sigaction(SIGHUP, nullptr, &after), 0);
  EXPECT_EQ(after.sa_handler, SIG_IGN);
  signal(SIGHUP, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
}

}  // namespace
}  // namespace rararodar
