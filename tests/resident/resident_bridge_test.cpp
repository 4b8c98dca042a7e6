#include "resident/resident_bridge.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace rararodar {
namespace {

using enum ResidentState;
using enum BridgeAction;

TEST(ResidentStateMachine, EveryStateAndCommand) {
  struct Case {
    ResidentState before;
    uint8_t command;
    ResidentTransition after;
  };
  const Case cases[] = {
      {NotReady, kResidentReady, {Hidden, None}},     {NotReady, kResidentShow, {NotReady, None}},
      {NotReady, kResidentHide, {NotReady, None}},    {NotReady, kResidentExit, {NotReady, None}},
      {NotReady, kResidentFinish, {NotReady, None}},  {Shown, kResidentReady, {Shown, None}},
      {Shown, kResidentShow, {Shown, Show}},          {Shown, kResidentHide, {Hidden, Hide}},
      {Shown, kResidentExit, {Exiting, Exit}},        {Shown, kResidentFinish, {Shown, None}},
      {Hidden, kResidentReady, {Hidden, None}},       {Hidden, kResidentShow, {Shown, Show}},
      {Hidden, kResidentHide, {Hidden, None}},        {Hidden, kResidentExit, {Exiting, Exit}},
      {Hidden, kResidentFinish, {Hidden, None}},      {Exiting, kResidentReady, {Exiting, None}},
      {Exiting, kResidentShow, {Exiting, None}},      {Exiting, kResidentHide, {Exiting, None}},
      {Exiting, kResidentExit, {Exiting, None}},      {Exiting, kResidentFinish, {Done, None}},
      {Done, kResidentShow, {Done, None}},            {Done, kResidentExit, {Done, None}},
      {Hidden, 9, {Hidden, None}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(apply_resident_command(c.before, c.command), c.after)
        << "state " << testing::PrintToString(c.before) << " command " << int(c.command);
  }
}

// Records what the bridge hands to the UI; show and hide answer as the UI would, with the activation result.
class RecordingUi final : public ResidentUi {
 public:
  void show(ResidentCommand command, LifecycleToken token) override {
    record("show " + std::to_string(command.page));
    ack_resident_command(command, 1);
    token.release();
  }
  void hide(ResidentCommand command, LifecycleToken token) override {
    record("hide");
    ack_resident_command(command, 1);
    token.release();
  }
  void exit() override { record("exit"); }
  std::vector<std::string> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  void record(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  std::mutex mutex_;
  std::vector<std::string> calls_;
};

class RecordingPasteTarget final : public HotkeyPasteTarget {
 public:
  void capture_for_hotkey() override { events.push_back("capture"); }
  void clear() override { events.push_back("clear"); }
  std::vector<std::string> events;  // read after the bridge thread was joined
};

struct BridgeRig {
  std::shared_ptr<LifecycleGate> gate = LifecycleGate::create();
  std::shared_ptr<HotkeyGeneration> generation = std::make_shared<HotkeyGeneration>();
  std::shared_ptr<SharedResidentState> state = std::make_shared<SharedResidentState>("resident state", Hidden);
  std::shared_ptr<std::atomic<bool>> auto_paste = std::make_shared<std::atomic<bool>>(true);
  std::shared_ptr<RecordingPasteTarget> paste = std::make_shared<RecordingPasteTarget>();
  std::shared_ptr<RecordingUi> ui = std::make_shared<RecordingUi>();

  BridgeRig() {
    generation->set(4);
    EXPECT_TRUE(lifecycle_gate_start(*gate).has_value());
  }
  ResidentBridgeParts parts() { return {gate, generation, state, auto_paste, paste, ui}; }
};

// Sends `command` with a reply channel and returns the answer, or 99 when the bridge dropped the reply.
uint8_t send_and_wait(const ResidentCommandSender& sender, ResidentCommand command) {
  auto [reply, answer] = make_one_slot_channel<uint8_t>();
  command.reply = std::move(reply);
  EXPECT_TRUE(sender.send(std::move(command)));
  return answer.wait_for(std::chrono::seconds(5)).value_or(99);
}

TEST(ResidentBridge, AnswersAndActsAsTheStateMachineSays) {
  BridgeRig rig;
  auto [sender, receiver] = make_resident_command_channel();
  std::thread bridge = start_resident_bridge(std::move(receiver), rig.parts());

  // A press from before the last hotkey change is dropped and does not touch the paste target.
  EXPECT_EQ(send_and_wait(sender, hotkey_show_command(3, HotkeySlot::History)), 0);
  EXPECT_EQ(send_and_wait(sender, plain_resident_command(kResidentHide)), 0);  // hidden already
  EXPECT_EQ(send_and_wait(sender, hotkey_show_command(4, HotkeySlot::Snippets)), 1);
  EXPECT_EQ(send_and_wait(sender, plain_resident_command(kResidentShow, kPageSettings)), 1);
  EXPECT_EQ(send_and_wait(sender, plain_resident_command(kResidentHide)), 1);
  EXPECT_EQ(send_and_wait(sender, plain_resident_command(kResidentExit)), 1);
  bridge.join();

  // The thread is gone after the exit: later commands find no receiver.
  EXPECT_FALSE(sender.send(plain_resident_command(kResidentShow)));
  EXPECT_EQ(rig.ui->calls(), (std::vector<std::string>{"show 2", "show 4", "hide", "exit"}));
  EXPECT_EQ(rig.paste->events, (std::vector<std::string>{"clear", "capture", "clear", "clear", "clear"}));
  EXPECT_EQ(*rig.state->lock(), Exiting);
  EXPECT_EQ(rig.gate->lock().lock()->state, GateState::Stopping);
}

// A hotkey pressed between the grabs and the window's readiness was lost: the window never came for it.
TEST(ResidentBridge, AShowAskedForBeforeTheWindowIsReadyComesOnceItIs) {
  BridgeRig rig;
  *rig.state->lock() = NotReady;
  auto [sender, receiver] = make_resident_command_channel();
  std::thread bridge = start_resident_bridge(std::move(receiver), rig.parts());

  auto [first_reply, first_answer] = make_one_slot_channel<uint8_t>();
  auto first = hotkey_show_command(4, HotkeySlot::History);
  first.reply = std::move(first_reply);
  ASSERT_TRUE(sender.send(std::move(first)));
  auto [kept_reply, kept_answer] = make_one_slot_channel<uint8_t>();
  auto kept = hotkey_show_command(4, HotkeySlot::Snippets);
  kept.reply = std::move(kept_reply);
  ASSERT_TRUE(sender.send(std::move(kept)));
  // Only the last one is kept; the earlier one is answered as ignored.
  EXPECT_EQ(first_answer.wait_for(std::chrono::seconds(5)).value_or(99), 0);
  EXPECT_EQ(send_and_wait(sender, plain_resident_command(kResidentExit)), 0);
  EXPECT_TRUE(rig.ui->calls().empty());
  EXPECT_EQ(*rig.state->lock(), NotReady);

  EXPECT_EQ(send_and_wait(sender, plain_resident_command(kResidentReady)), 0);
  EXPECT_EQ(kept_answer.wait_for(std::chrono::seconds(5)).value_or(99), 1);
  EXPECT_EQ(rig.ui->calls(), (std::vector<std::string>{"show 2"}));
  EXPECT_EQ(*rig.state->lock(), Shown);
  { auto dropped = std::move(sender); }
  bridge.join();
}

TEST(ResidentBridge, IgnoresEverythingBeforeTheWindowIsReadyAndAfterTheGateStops) {
  BridgeRig rig;
  *rig.state->lock() = NotReady;
  auto [sender, receiver] = make_resident_command_channel();
  std::thread bridge = start_resident_bridge(std::move(receiver), rig.parts());

  EXPECT_EQ(send_and_wait(sender, plain_resident_command(kResidentHide)), 0);
  EXPECT_EQ(send_and_wait(sender, plain_resident_command(kResidentExit)), 0);
  EXPECT_EQ(*rig.state->lock(), NotReady);

  *rig.state->lock() = Shown;
  ASSERT_TRUE(lifecycle_gate_begin_shutdown(*rig.gate).has_value());
  const size_t paste_events = rig.paste->events.size();
  EXPECT_EQ(send_and_wait(sender, hotkey_show_command(4, HotkeySlot::Main)), 0);
  EXPECT_EQ(send_and_wait(sender, plain_resident_command(kResidentExit)), 0);

  { auto dropped = std::move(sender); }  // the last sender goes: the bridge ends
  bridge.join();
  EXPECT_TRUE(rig.ui->calls().empty());
  EXPECT_EQ(rig.paste->events.size(), paste_events);
  EXPECT_EQ(*rig.state->lock(), Shown);
}

TEST(ResidentBridge, HotkeyWithoutAutoPasteLeavesNoTarget) {
  BridgeRig rig;
  rig.auto_paste->store(false);
  auto [sender, receiver] = make_resident_command_channel();
  std::thread bridge = start_resident_bridge(std::move(receiver), rig.parts());
  EXPECT_EQ(send_and_wait(sender, hotkey_show_command(4, HotkeySlot::Main)), 1);
  { auto dropped = std::move(sender); }
  bridge.join();
  EXPECT_EQ(rig.paste->events, (std::vector<std::string>{"clear"}));
}

}  // namespace
}  // namespace rararodar
