/*
 * Tests how a macro's message waits for the user and what cuts the wait short. The submitting call
 * blocks, so the tests run it through std::async and use wait_for_pending before they answer or
 * stop; otherwise they could act before anything is posted. Results are pairs: false with the
 * chosen button, or, in the cases here, true with the reason no answer came. The last two tests
 * cover MacroInteractionControl, which tracks runs by their tickets and can stop or cancel them.
 */
#include "macro/host/macro_interaction.h"

#include "pending_message.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace rararodar {
namespace {

using namespace std::chrono_literals;

// A key that is accepted: 64 hex digits and numbers other than zero. The refusal table below
// breaks these one at a time.
const MacroMessageKey kKey{std::string(64, 'a'), 1, 2};
const MessagePayload kMessage{"Copy done.", "Macro", MessageButtons::OkCancel};

// A gate that never ends the wait, leaving that to an answer or to the slot.
UserInteractionVerdict go_on() { return UserInteractionVerdict::GoOn; }

TEST(MacroMessage, TheUsersAnswerReachesTheWaitingMacroAndTheSlotIsFreeAgain) {
  auto slot = std::make_shared<MacroMessageSlot>();
  auto waiting =
      std::async(std::launch::async, [&] { return submit_macro_message_request(slot, kKey, kMessage, go_on); });
  const auto pending = test::wait_for_pending(*slot);
  ASSERT_TRUE(pending);
  EXPECT_EQ(pending->message, kMessage);
  // A second message while one waits, and an answer naming another request, are both refused.
  EXPECT_EQ(submit_macro_message_request(slot, {std::string(64, 'b'), 1, 2}, kMessage, go_on),
            std::pair(true, uint8_t{1}));
  // A wrong sequence number is turned down without disturbing the waiting message, so the correct
  // one still succeeds next.
  EXPECT_FALSE(slot->answer(kKey, pending->sequence + 1, {false, 1}));
  EXPECT_TRUE(slot->answer(kKey, pending->sequence, {false, 1}));
  EXPECT_EQ(waiting.get(), std::pair(false, uint8_t{1}));
  EXPECT_FALSE(slot->pending());
  // A stop before posting ends with the stop's own value, not one of the slot's.
  EXPECT_EQ(submit_macro_message_request(slot, kKey, kMessage, [] { return UserInteractionVerdict::RunStopped; }),
            std::pair(true, uint8_t{2}));
}

TEST(MacroMessage, BadMessagesAndKeysAreRefusedBeforeAnythingIsPosted) {
  auto slot = std::make_shared<MacroMessageSlot>();
  struct Case {
    const char* name;
    MacroMessageKey key;
    MessagePayload message;
  } cases[] = {
      {"short id", {std::string(63, 'a'), 1, 2}, kMessage},
      {"id not hex", {std::string(63, 'a') + "g", 1, 2}, kMessage},
      {"zero number", {std::string(64, 'A'), 0, 2}, kMessage},
      {"title with a line break", kKey, {"text", "two\nlines", MessageButtons::Ok}},
      {"text too long", kKey, {std::string(16385, 'x'), "t", MessageButtons::Ok}},
  };
  // These calls can run on the test's own thread because a refusal returns at once and never
  // waits.
  for (const auto& c : cases) {
    EXPECT_EQ(submit_macro_message_request(slot, c.key, c.message, go_on), std::pair(true, uint8_t{0})) << c.name;
  }
  EXPECT_FALSE(slot->pending());
  // A missing slot gives the same 3 as one that has been closed.
  EXPECT_EQ(submit_macro_message_request(nullptr, kKey, kMessage, go_on), std::pair(true, uint8_t{3}));
}

TEST(MacroMessage, AStopWhileWaitingWithdrawsTheMessage) {
  auto slot = std::make_shared<MacroMessageSlot>();
  // Atomic because the test thread sets it while the waiting thread reads it through the gate.
  std::atomic<bool> stop{false};
  auto waiting = std::async(std::launch::async, [&] {
    return submit_macro_message_request(
        slot, kKey, kMessage, [&] { return stop ? UserInteractionVerdict::CallGone : UserInteractionVerdict::GoOn; });
  });
  ASSERT_TRUE(test::wait_for_pending(*slot));
  // Set only after the message was seen pending, so the gate must be asked again during the wait,
  // not just before posting.
  stop = true;
  EXPECT_EQ(waiting.get(), std::pair(true, uint8_t{3}));
  EXPECT_FALSE(slot->pending());
}

TEST(MacroInteraction, StoppingWaitsForRunsWithinItsTimeAndReleasesAWaitingMessage) {
  auto flag = std::make_shared<std::atomic<bool>>(false);
  MacroInteractionControl control(flag);
  auto slot = std::make_shared<MacroMessageSlot>();
  control.attach_message_slot(slot);

  auto run = std::async(std::launch::async, [&] {
    // The ticket counts the run as in progress until the lambda is left, which is what stop waits
    // for.
    MacroInteractionControl::RunTicket ticket(control);
    return submit_macro_message_request(control.message_slot(), kKey, kMessage, go_on);
  });
  ASSERT_TRUE(test::wait_for_pending(*slot));
  EXPECT_TRUE(control.stop(5s));  // the message was released, so the run could end
  EXPECT_TRUE(flag->load());
  EXPECT_EQ(run.get(), std::pair(true, uint8_t{3}));
  // Stopping closes the slot for good: a later message gets 3 and is not left to wait.
  EXPECT_EQ(submit_macro_message_request(slot, kKey, kMessage, go_on), std::pair(true, uint8_t{3}));

  MacroInteractionControl busy(std::make_shared<std::atomic<bool>>(false));
  std::promise<void> end;
  std::shared_future<void> ended = end.get_future().share();
  // Signals that the ticket exists. Without it, stop could come first, find no run and return
  // true.
  std::promise<void> counted;
  auto endless = std::async(std::launch::async, [&] {
    MacroInteractionControl::RunTicket ticket(busy);
    counted.set_value();
    ended.wait();
  });
  counted.get_future().wait();
  // The run holds its ticket until end is set, so the 50 ms pass and stop reports that not all
  // runs ended.
  EXPECT_FALSE(busy.stop(50ms));
  end.set_value();
  endless.get();
  // With no ticket left, even a limit of zero succeeds, and a second stop is allowed.
  EXPECT_TRUE(busy.stop(0ns));
}

// The emergency stop: the runs in progress are cancelled, the program goes on, and a run after it is not.
TEST(MacroInteraction, CancellingRunsRaisesTheFlagsOfTheRunsInProgressOnly) {
  MacroInteractionControl control(std::make_shared<std::atomic<bool>>(false));
  const RunCancelFlag first = std::make_shared<CancelFlagByte>(0);
  const RunCancelFlag second = std::make_shared<CancelFlagByte>(0);
  {
    // A ticket made with a flag registers that flag for as long as the ticket lives.
    MacroInteractionControl::RunTicket a(control, first);
    MacroInteractionControl::RunTicket b(control, second);
    control.cancel_runs();
  }
  EXPECT_EQ(first->load(), 1);
  EXPECT_EQ(second->load(), 1);
  EXPECT_FALSE(control.stopping());
  const RunCancelFlag later = std::make_shared<CancelFlagByte>(0);
  // Registered after the cancel, so it stays 0 until the next one: cancelling acts on the tickets
  // of that moment and leaves no lasting state.
  MacroInteractionControl::RunTicket c(control, later);
  EXPECT_EQ(later->load(), 0);
  control.cancel_runs();
  EXPECT_EQ(later->load(), 1);
}

}  // namespace
}  // namespace rararodar
