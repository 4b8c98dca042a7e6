// The exit poll against a real event loop: it waits for work in flight, up to its deadline.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include "app/window/exit_poll.h"

namespace rararodar {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

QCoreApplication& application() {
  static int argc = 1;
  static char name[] = "app_exit_poll_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

struct ExitRun {
  Clock::duration took;
  bool drained;
};

// Holds one token for `hold`, asks for the exit at once with `deadline`, and runs the loop until it quits.
ExitRun exit_while_holding(std::chrono::milliseconds hold, std::chrono::milliseconds deadline) {
  application();
  auto gate = LifecycleGate::create();
  EXPECT_TRUE(lifecycle_gate_start(*gate));
  auto token = std::make_shared<std::optional<LifecycleToken>>(lifecycle_gate_enter(gate));
  EXPECT_TRUE(token->has_value());
  QTimer::singleShot(hold, [token] { token->reset(); });
  const auto start = Clock::now();
  QTimer::singleShot(0, [gate, start, deadline] {
    (void)lifecycle_gate_begin_shutdown(*gate);
    quit_event_loop_when_idle(gate, start + deadline);
  });
  QCoreApplication::exec();
  const auto took = Clock::now() - start;
  token->reset();
  return {took, shutdown_drain_check(*gate, nullptr)};
}

TEST(ExitPoll, WaitsForTheTokenAndDrainsCleanly) {
  auto run = exit_while_holding(600ms, 5s);
  EXPECT_GE(run.took, 600ms);
  EXPECT_LT(run.took, 4s);
  EXPECT_TRUE(run.drained);
}

TEST(ExitPoll, DeadlineForcesTheExitAndTheDrainFails) {
  auto run = exit_while_holding(10s, 700ms);
  EXPECT_GE(run.took, 700ms);
  EXPECT_LT(run.took, 5s);
  EXPECT_FALSE(run.drained);
}

TEST(ExitPoll, NothingActiveQuitsAtTheFirstPoll) {
  application();
  auto gate = LifecycleGate::create();
  ASSERT_TRUE(lifecycle_gate_start(*gate));
  bool later_ran = false;
  QTimer::singleShot(0, [gate] { request_exit(gate); });
  QTimer::singleShot(15ms, [&] { later_ran = true; });
  QCoreApplication::exec();
  EXPECT_FALSE(later_ran);
  EXPECT_TRUE(shutdown_drain_check(*gate, nullptr));
}

}  // namespace
}  // namespace rararodar
