/*
 * Follows a message from the run that posts it, through MacroMessageSlot, to the window and back.
 * The slot holds one request and blocks its caller until an answer, a gate that gives up, or
 * closing. MacroMessageDriver compares the slot with its window at each tick, opening or closing
 * as needed, while SlotMacroUiService turns the answer into a choice. Fake windows leave records
 * behind, so the tests can click and inspect them even after the driver has dropped them.
 */
#include "macro/macro_message_slot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace rararodar::test {
namespace {

using namespace std::chrono_literals;

// The sequence is passed as 0 because the slot assigns it; answers must therefore use the identity
// read back through peek.
MessageIdentity identity(uint64_t call_id) { return {std::string(64, 'a'), 1, call_id, 0}; }
MessagePayload payload(std::string text = "hello") { return {std::move(text), "Title", MessageButtons::OkCancel}; }
// 255 means go on; another value, such as the 2 used below, ends the wait with GaveUp.
const UserInteractionGate kAlways = [] { return uint8_t{255}; };

// What one window went through; it outlives the window, which the driver owns.
struct WindowRecord {
  std::optional<MessagePayload> shown;
  std::function<void(int)> answered;
  bool visible = false;
};

class FakeWindow final : public MacroMessageWindow {
 public:
  // emplace_back returns the new element, so the registry and the window share one record.
  explicit FakeWindow(std::vector<std::shared_ptr<WindowRecord>>& registry)
      : record_(registry.emplace_back(std::make_shared<WindowRecord>())) {}
  bool show(const MessagePayload& p, std::function<void(int)> on_answer) override {
    record_->shown = p;
    record_->answered = std::move(on_answer);
    record_->visible = true;
    return true;
  }
  // Leaves the click handler in the record, so a test can still deliver a late click.
  void close() override { record_->visible = false; }

 private:
  std::shared_ptr<WindowRecord> record_;
};

// Posts from another thread, as a run does, and waits until the slot holds the request.
std::future<std::expected<MessageAnswer, MessagePostFailure>> post(MacroMessageSlot& slot, uint64_t call_id,
                                                                   UserInteractionGate gate = kAlways) {
  // The gate is copied because this lambda outlives the call to post. The slot is only referenced
  // and must outlive the future, whose destructor waits for the request to finish.
  auto result = std::async(std::launch::async, [&slot, call_id, gate] {
    return slot.request(identity(call_id), payload(), gate);
  });
  while (!slot.peek()) std::this_thread::sleep_for(1ms);
  return result;
}

TEST(MacroMessageSlotTest, OneRequestAtATimeAndOnlyItsOwnAnswer) {
  MacroMessageSlot slot;
  auto first = post(slot, 1);
  const auto pending = slot.peek();
  ASSERT_TRUE(pending.has_value());
  EXPECT_EQ(pending->identity.sequence, 1u);
  // Refused at once, so it can run on this thread although the first request is still waiting.
  EXPECT_EQ(slot.request(identity(2), payload(), kAlways), std::unexpected(MessagePostFailure::Busy));

  auto stale = pending->identity;
  stale.sequence = 7;
  // The same call under another sequence number is no match: 0 means nothing was answered, 255
  // below means accepted.
  EXPECT_EQ(slot.answer(stale, {false, 0}), 0);
  // Button 5 is no known button and becomes {true, 2}, not a guess at Ok or Cancel.
  EXPECT_EQ(slot.answer(pending->identity, message_answer_from_button(5)), 255);
  EXPECT_EQ(first.get(), (MessageAnswer{true, 2}));
  EXPECT_FALSE(slot.peek().has_value());
}

TEST(MacroMessageSlotTest, RefusalsAndGivingUp) {
  MacroMessageSlot slot;
  EXPECT_EQ(slot.request(identity(1), payload(""), kAlways), std::unexpected(MessagePostFailure::Refused));
  EXPECT_EQ(slot.request({"short", 1, 1, 0}, payload(), kAlways), std::unexpected(MessagePostFailure::Refused));
  // A call id of zero is refused, like an empty text or a short run id.
  EXPECT_EQ(slot.request(identity(0), payload(), kAlways), std::unexpected(MessagePostFailure::Refused));

  std::atomic<bool> go_on{true};
  auto waiting = post(slot, 1, [&] { return go_on ? uint8_t{255} : uint8_t{2}; });
  // The request is already waiting, so this shows that the gate is asked repeatedly.
  go_on = false;
  EXPECT_EQ(waiting.get(), std::unexpected(MessagePostFailure::GaveUp));
  EXPECT_FALSE(slot.peek().has_value());  // withdrawn

  slot.close();
  EXPECT_EQ(slot.request(identity(2), payload(), kAlways), std::unexpected(MessagePostFailure::Closed));
  EXPECT_EQ(slot.answer(identity(2), {false, 0}), 3);
}

TEST(MacroMessageDriverTest, ShowsAnswersAndClosesTheWindow) {
  auto slot = std::make_shared<MacroMessageSlot>();
  // Declared before the driver, whose factory refers to it, so it is destroyed after the driver.
  std::vector<std::shared_ptr<WindowRecord>> windows;
  MacroMessageDriver driver(slot, [&]() -> std::unique_ptr<MacroMessageWindow> {
    return std::make_unique<FakeWindow>(windows);
  });
  driver.tick();
  EXPECT_TRUE(windows.empty());

  auto waiting = post(*slot, 1);
  driver.tick();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0]->shown, payload());
  driver.tick();  // the same request: the window stays as it is
  EXPECT_EQ(windows.size(), 1u);
  windows[0]->answered(1);  // the frame's close button counts as Cancel
  EXPECT_EQ(waiting.get(), (MessageAnswer{false, 1}));
  driver.tick();  // the request is gone: the window closes
  EXPECT_FALSE(windows[0]->visible);
}

TEST(MacroMessageDriverTest, AClickForAReplacedRequestChangesNothing) {
  auto slot = std::make_shared<MacroMessageSlot>();
  std::vector<std::shared_ptr<WindowRecord>> windows;
  MacroMessageDriver driver(slot, [&]() -> std::unique_ptr<MacroMessageWindow> {
    return std::make_unique<FakeWindow>(windows);
  });
  std::atomic<bool> first_goes_on{true};
  auto first = post(*slot, 1, [&] { return first_goes_on ? uint8_t{255} : uint8_t{2}; });
  driver.tick();
  // A copy, so that the first window's click can be delivered after its request was replaced.
  const auto old_click = windows.at(0)->answered;
  // The first request has to end before the second is posted; until then the slot would answer
  // Busy.
  first_goes_on = false;
  (void)first.get();
  auto second = post(*slot, 2);
  driver.tick();
  ASSERT_EQ(windows.size(), 2u);
  // The handler stays tied to the request it was made for, so this click does not reach the second
  // one.
  old_click(0);
  EXPECT_TRUE(slot->peek().has_value());  // still unanswered
  windows[1]->answered(0);
  EXPECT_EQ(second.get(), (MessageAnswer{false, 0}));
}

TEST(MacroMessageDriverTest, AWindowThatCannotBeMadeClosesTheSlot) {
  auto slot = std::make_shared<MacroMessageSlot>();
  MacroMessageDriver driver(slot, [] { return std::unique_ptr<MacroMessageWindow>(); });
  auto waiting = post(*slot, 1);
  driver.tick();
  // Closing the slot is what frees the waiting run; with no window nobody could answer, and get
  // would block.
  EXPECT_EQ(waiting.get(), std::unexpected(MessagePostFailure::Closed));
  EXPECT_EQ(slot->request(identity(2), payload(), kAlways), std::unexpected(MessagePostFailure::Closed));
}

TEST(SlotMacroUiServiceTest, TheUsersChoiceOrAStopBecomesTheServicesAnswer) {
  auto slot = std::make_shared<MacroMessageSlot>();
  SlotMacroUiService service(slot, nullptr, nullptr, nullptr);
  // Button 2 is neither Ok nor Cancel, so the service reports no choice.
  for (const auto& [button, expected] : std::vector<std::pair<int, std::optional<MessageChoice>>>{
           {0, MessageChoice::Ok}, {1, MessageChoice::Cancel}, {2, std::nullopt}}) {
    // The service blocks until the answer, so it runs on its own thread while this one plays the
    // user.
    auto shown = std::async(std::launch::async, [&] { return service.show_message(identity(1), payload(), kAlways); });
    while (!slot->peek()) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(slot->answer(slot->peek()->identity, message_answer_from_button(button)), 255);
    EXPECT_EQ(shown.get(), expected) << button;
  }
  const CancelFlagByte cancel{0};
  EXPECT_EQ(service.open_in_browser("https://example.test/", UINT64_MAX, cancel), 1);
}

}  // namespace
}  // namespace rararodar::test
