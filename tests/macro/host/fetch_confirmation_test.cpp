/*
 * Checks the step that asks the user before a macro's request goes out, from the wording of the
 * question to the effect of the answer. A gate over an allow list sits between the caller and a
 * recording network, and questions travel through a message slot. Fetches that ask run on another
 * thread, because they block until the test answers, closes the slot or sets the cancel flag. What
 * the network recorded then shows whether a request got through.
 */
#include "macro/host/fetch_confirmation.h"

#include "common/clock.h"
#include "macro/trust/macro_fetch_service.h"

#include "pending_message.h"

#include <gtest/gtest.h>

#include <future>

namespace rararodar {
namespace {

// Answers each fetch with the same body and keeps its address, so an empty list proves that
// nothing was sent. The list has no lock: tests read it while the question is still pending or
// after the fetch has returned.
class RecordingNetwork final : public MacroFetchService {
 public:
  MacroFetchResult fetch(std::string_view url, bool, uint64_t, const CancelFlagByte&) override {
    urls.emplace_back(url);
    return "body";
  }
  std::vector<std::string> urls;
};

// The last field decides about asking: false puts the question for each request, true lets a
// matching request pass without one. The first entry also names port 8443, so the same host on the
// default https port does not match it.
const std::vector<AllowedDestination> kDestinations = {
    {"https://ask.example.test:8443/items/*", {"GET"}, false},
    {"https://free.example.test/*", {"GET"}, true},
};

// Member order matters: the gate's initializer uses the slot and the network, so both must be
// declared before it.
struct AskingGate {
  std::shared_ptr<MacroMessageSlot> slot = std::make_shared<MacroMessageSlot>();
  std::shared_ptr<RecordingNetwork> network = std::make_shared<RecordingNetwork>();
  AllowListedMacroFetchService gate{[] { return kDestinations; }, network, MessageSlotFetchConfirmation(slot)};
  CancelFlagByte cancel{0};

  // The task uses this object's gate and cancel flag, so the object must outlive the future; tests
  // declare it first for that reason. The address is captured by value because the parameter is
  // gone once this returns.
  std::future<MacroFetchResult> fetch_async(std::string url) {
    return std::async(std::launch::async, [this, url] { return gate.fetch(url, false, 0, cancel); });
  }
};

TEST(FetchConfirmation, TheQuestionNamesTheMethodAndEveryPartOfTheDestination) {
  const auto payload = fetch_confirmation_message({"ask.example.test", "/items/7?q=a", "https", 8443}, "GET");
  EXPECT_EQ(payload.buttons, MessageButtons::OkCancel);
  EXPECT_FALSE(payload.title.empty());
  for (const char* part : {"GET", "https", "ask.example.test", "8443", "/items/7?q=a"}) {
    EXPECT_NE(payload.text.find(part), std::string::npos) << part;
  }
  // An IPv6 host is put in brackets, which keeps its own colons apart from the one before a port.
  EXPECT_NE(fetch_confirmation_message({"::1", "/", "http", 80}, "GET").text.find("[::1]"), std::string::npos);
  // A path longer than the window takes is shown cut; the question is still put.
  const std::string long_path = "/" + std::string(20000, 'p');
  const auto cut = fetch_confirmation_message({"h.test", long_path, "https", 443}, "GET");
  EXPECT_LT(cut.text.size(), 4096u);
  EXPECT_NE(cut.text.find("…"), std::string::npos);
}

TEST(FetchConfirmation, OkLetsThisOneRequestThroughAndAnythingElseSendsNothing) {
  struct Case {
    const char* name;
    std::optional<MacroMessageAnswer> answer;  // none: the slot is closed while the question waits
    bool reaches_network;
  } cases[] = {
      {"ok", MacroMessageAnswer{false, kMacroMessageOk}, true},
      {"cancel", MacroMessageAnswer{false, kMacroMessageCancel}, false},
      {"window closed", MacroMessageAnswer{false, 7}, false},
      {"window failed", MacroMessageAnswer{true, 3}, false},
      {"slot closed", std::nullopt, false},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh gate, since one of them closes the slot and the recorded list has to
    // start empty.
    AskingGate asking;
    auto body = asking.fetch_async("https://ask.example.test:8443/items/7");
    const auto pending = test::wait_for_pending(*asking.slot);
    ASSERT_TRUE(pending) << c.name;
    EXPECT_NE(pending->message.text.find("ask.example.test"), std::string::npos);
    EXPECT_TRUE(asking.network->urls.empty()) << c.name;  // nothing is sent before the answer
    if (c.answer) {
      ASSERT_TRUE(asking.slot->answer(pending->key, pending->sequence, *c.answer)) << c.name;
    } else {
      asking.slot->close();
    }
    EXPECT_EQ(body.get().has_value(), c.reaches_network) << c.name;
    EXPECT_EQ(asking.network->urls.size(), c.reaches_network ? 1u : 0u) << c.name;
  }
}

TEST(FetchConfirmation, EachRequestAsksAgainAndOnlyListedAskingDestinationsAsk) {
  AskingGate asking;
  // The address is the same both times, so the second wait succeeds only if the first Ok was not
  // remembered.
  for (int i = 0; i < 2; ++i) {
    auto body = asking.fetch_async("https://ask.example.test:8443/items/1");
    const auto pending = test::wait_for_pending(*asking.slot);
    ASSERT_TRUE(pending);
    ASSERT_TRUE(asking.slot->answer(pending->key, pending->sequence, {false, kMacroMessageOk}));
    EXPECT_EQ(body.get(), "body");
  }
  // These never post a question: a waiting one would hang the call, as nobody answers here.
  EXPECT_EQ(asking.gate.fetch("https://free.example.test/x", false, 0, asking.cancel), "body");
  // The host is listed, but without :8443 the address means port 443, so it is refused outright
  // instead of being asked about.
  EXPECT_EQ(asking.gate.fetch("https://ask.example.test/items/1", false, 0, asking.cancel),
            std::unexpected(HostFailureReason::DestinationNotAllowed));
  EXPECT_EQ(asking.gate.fetch("https://other.example.test/", false, 0, asking.cancel),
            std::unexpected(HostFailureReason::DestinationNotAllowed));
  // Two confirmed requests and the free one make three; the two refused addresses add nothing.
  EXPECT_EQ(asking.network->urls.size(), 3u);
}

TEST(FetchConfirmation, AStoppedRunOrAPassedDeadlineGivesUpTheQuestion) {
  AskingGate asking;
  auto body = asking.fetch_async("https://ask.example.test:8443/items/1");
  ASSERT_TRUE(test::wait_for_pending(*asking.slot));
  asking.cancel = 1;
  EXPECT_FALSE(body.get().has_value());
  EXPECT_FALSE(asking.slot->pending());  // the question is withdrawn from the window

  // The flag has to be cleared first, or the next call would end because of it and not because of
  // the deadline.
  asking.cancel = 0;
  const uint64_t deadline = tick_count_now_ms() + 50;
  EXPECT_FALSE(
      MessageSlotFetchConfirmation(asking.slot)("https://ask.example.test:8443/items/1", asking.cancel, deadline));
  // Shows that the question really waited out its 50 ms instead of being turned down at once.
  EXPECT_GE(tick_count_now_ms(), deadline);
  EXPECT_TRUE(asking.network->urls.empty());
}

}  // namespace
}  // namespace rararodar
