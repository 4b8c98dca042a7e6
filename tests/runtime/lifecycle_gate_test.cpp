/*
 * Checks a gate that admits work by handing out tokens and lets the program exit once that work is
 * done. The tests take it through start, shutdown and exit, in that order, holding or dropping
 * tokens in between to show what each step waits for. A forced exit and a poisoned lock both leave
 * the gate reporting an unclean drain.
 */
#include "runtime/lifecycle_gate.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace rararodar {
namespace {

// Reads the count through a poisoned lock too, since one test asks for it after mark_poisoned.
uint64_t active(LifecycleGate& gate) { return gate.lock().lock_ignoring_poison()->active; }

TEST(LifecycleGate, EntryOnlyWhileRunningAndTokensCountTheWorkInProgress) {
  auto gate = LifecycleGate::create();
  EXPECT_FALSE(lifecycle_gate_enter(gate).has_value());
  ASSERT_TRUE(lifecycle_gate_start(*gate).has_value());
  {
    auto token = lifecycle_gate_enter(gate);
    ASSERT_TRUE(token.has_value());
    EXPECT_EQ(active(*gate), 1u);
    LifecycleToken moved = std::move(*token);  // moving does not count twice
    EXPECT_EQ(active(*gate), 1u);
  }
  // The moved-from token and the one that took its place are both destroyed by now, yet the count
  // went down once, from 1 to 0.
  EXPECT_EQ(active(*gate), 0u);
  EXPECT_EQ(lifecycle_gate_start(*gate).error(), GateStartError::AlreadyStarted);
  ASSERT_TRUE(lifecycle_gate_begin_shutdown(*gate).has_value());
  EXPECT_EQ(lifecycle_gate_start(*gate).error(), GateStartError::AlreadyStarted);
  EXPECT_FALSE(lifecycle_gate_enter(gate).has_value());
}

// Work that must finish is admitted while stopping too, and the exit waits for it; new work is not.
TEST(LifecycleGate, WorkThatMustFinishIsAdmittedUntilTheExitIsForced) {
  struct Case {
    const char* name;
    bool start, stop, force;
    bool new_work, work_to_finish;
  };
  const Case cases[] = {
      {"not started", false, false, false, false, false},
      {"running", true, false, false, true, true},
      {"stopping", true, true, false, false, true},
      {"forced exit", true, true, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto gate = LifecycleGate::create();
    if (c.start) {
      ASSERT_TRUE(lifecycle_gate_start(*gate));
    }
    if (c.stop) {
      ASSERT_TRUE(lifecycle_gate_begin_shutdown(*gate));
    }
    if (c.force) {
      // The token lives only in this block, so it is back before the checks below: work is refused
      // there because the forced exit is remembered, not because a token is out.
      auto outstanding = lifecycle_gate_enter_to_finish(gate);  // the deadline passed with it
      ASSERT_TRUE(lifecycle_gate_may_exit(*gate, true));
    }
    EXPECT_EQ(lifecycle_gate_is_running(*gate), c.start && !c.stop);
    EXPECT_EQ(lifecycle_gate_enter(gate).has_value(), c.new_work);
    auto token = lifecycle_gate_enter_to_finish(gate);
    ASSERT_EQ(token.has_value(), c.work_to_finish);
    // Of the four rows only "stopping" goes on: "running" has no shutdown to drain, and the other
    // two got no token.
    if (!c.stop || !token) continue;
    EXPECT_FALSE(lifecycle_gate_may_exit(*gate, false));
    token.reset();
    EXPECT_TRUE(lifecycle_gate_may_exit(*gate, false));
    EXPECT_TRUE(shutdown_drain_check(*gate, nullptr));
  }
}

TEST(LifecycleGate, ExitWaitsForOutstandingTokensUnlessTheDeadlinePassed) {
  auto gate = LifecycleGate::create();
  ASSERT_TRUE(lifecycle_gate_start(*gate));
  auto token = lifecycle_gate_enter(gate);
  EXPECT_FALSE(lifecycle_gate_may_exit(*gate, false));  // running
  ASSERT_TRUE(lifecycle_gate_begin_shutdown(*gate));
  EXPECT_FALSE(lifecycle_gate_may_exit(*gate, false));
  token.reset();
  EXPECT_TRUE(lifecycle_gate_may_exit(*gate, false));
  EXPECT_TRUE(lifecycle_gate_drained_cleanly(*gate));
  EXPECT_TRUE(shutdown_drain_check(*gate, nullptr));
  // A worker's fault fails the check even though the gate itself drained.
  EXPECT_FALSE(shutdown_drain_check(*gate, std::make_exception_ptr(std::runtime_error("worker fault"))));
}

TEST(LifecycleGate, ForcedExitIsRememberedAndMakesTheDrainUnclean) {
  auto gate = LifecycleGate::create();
  ASSERT_TRUE(lifecycle_gate_start(*gate));
  auto token = lifecycle_gate_enter(gate);
  ASSERT_TRUE(lifecycle_gate_begin_shutdown(*gate));
  EXPECT_TRUE(lifecycle_gate_may_exit(*gate, true));
  // The deadline flag is false and the token still out, so this passes only because the earlier
  // forced exit sticks.
  EXPECT_TRUE(lifecycle_gate_may_exit(*gate, false));
  token.reset();
  EXPECT_FALSE(lifecycle_gate_drained_cleanly(*gate));
}

TEST(LifecycleGate, PoisonedLockRefusesEntryButStillReleasesAndLetsTheProgramExit) {
  auto gate = LifecycleGate::create();
  ASSERT_TRUE(lifecycle_gate_start(*gate));
  auto token = lifecycle_gate_enter(gate);
  gate->lock().mark_poisoned();
  EXPECT_FALSE(lifecycle_gate_enter(gate).has_value());
  EXPECT_EQ(lifecycle_gate_start(*gate).error(), GateStartError::Poisoned);
  EXPECT_FALSE(lifecycle_gate_begin_shutdown(*gate).has_value());
  token.reset();
  EXPECT_EQ(active(*gate), 0u);
  // Shutdown could not begin on the poisoned lock, and the exit is allowed all the same; waiting
  // for a shutdown here would keep the program from ending.
  EXPECT_TRUE(lifecycle_gate_may_exit(*gate, false));
  EXPECT_FALSE(lifecycle_gate_drained_cleanly(*gate));
}

TEST(LifecycleGate, TokenKeepsTheGateAliveAfterItsCreatorLetGo) {
  auto gate = LifecycleGate::create();
  ASSERT_TRUE(lifecycle_gate_start(*gate));
  auto token = lifecycle_gate_enter(gate);
  std::weak_ptr<LifecycleGate> weak = gate;
  // From here the token holds the only strong reference; weak watches without adding one.
  gate.reset();
  EXPECT_FALSE(weak.expired());
  token.reset();
  EXPECT_TRUE(weak.expired());
}

}  // namespace
}  // namespace rararodar
