/*
 * Checks how a running AI service is replaced while callers may still be using it. Callers go
 * through ReloadableAiService, which passes calls to whatever service the shared AiRuntimeSlot
 * holds. reload_ai_runtime asks the request in flight to stop, waits up to the slot's drain time
 * for callers to leave, then installs the new service and raises the generation. The fakes answer
 * with their own name, so a test can see which service replied. The settings component drives the
 * same swap through commit and rollback, and the last test covers which sealed keys are opened for
 * a choice of providers.
 */
#include "ai/ai_runtime.h"

#include <gtest/gtest.h>

#include <future>

#include "support/request_only_ai_service.h"

namespace rararodar {
namespace {
using namespace std::chrono_literals;

// Records what the runtime asks of it; a request can be made to wait until cancelled.
class RecordingService final : public test::RequestOnlyAiService {
 public:
  explicit RecordingService(std::string name) : name_(std::move(name)) {}
  std::string provider_id() override { return name_; }
  // Waits in 1 ms steps while blocking is asked for and nothing has cancelled. The cancelled flag
  // is sticky: no method here clears it, so after one cancel_request each later call returns
  // Cancelled until a test resets the flag.
  AiResult<AiAnswerText> generate_text(std::string_view, std::string_view) override {
    running = true;
    while (block_until_cancelled && !cancelled) std::this_thread::sleep_for(1ms);
    running = false;
    if (cancelled) return std::unexpected(NetworkErrorKind::Cancelled);
    return AiAnswerText{name_};
  }
  AiResult<std::vector<std::byte>> generate_image(std::string_view, std::string_view) override { return {}; }
  AiResult<AiAnswerText> generate_text_with_image(std::string_view, std::string_view, const Bgra8Image&) override {
    return AiAnswerText{name_};
  }
  // The call is recorded before the refusal is decided, so a refused withdrawal still shows up in
  // consents.
  AiResult<void> set_consent(std::string_view purpose, bool granted) override {
    consents.emplace_back(purpose, granted);
    if (refuse_consent) return std::unexpected(NetworkErrorKind::ConsentUnusable);
    return {};
  }
  // Sets the flag even when idle; the result only tells whether generate_text was inside its wait
  // at that moment.
  bool cancel_request() override {
    cancelled = true;
    return running.load();
  }

  // These three are atomic because the test thread reads and sets them while generate_text runs on
  // another thread.
  std::atomic<bool> block_until_cancelled{false};
  std::atomic<bool> running{false};
  std::atomic<bool> cancelled{false};
  bool refuse_consent = false;
  std::vector<std::pair<std::string, bool>> consents;

 private:
  std::string name_;
};

// A slot that starts with "old" in it and the adapter callers use on top. Members are initialized
// in declaration order, so old_service has to stay ahead of slot, and slot ahead of ai.
struct Runtime {
  explicit Runtime(uint64_t drain_ms = 2000)
      : old_service(std::make_shared<RecordingService>("old")),
        slot(std::make_shared<AiRuntimeSlot>(old_service, drain_ms)),
        ai(slot) {}
  std::shared_ptr<RecordingService> old_service;
  std::shared_ptr<AiRuntimeSlot> slot;
  ReloadableAiService ai;
};

TEST(ReloadableAiRuntime, ASwapCancelsTheRequestInFlightWaitsForItAndInstallsTheNewService) {
  Runtime runtime;
  runtime.old_service->block_until_cancelled = true;
  // The request must be inside the fake before the swap begins. Otherwise there would be nothing
  // to cancel, and the call could be refused on entry or answered by "new".
  auto running = std::async(std::launch::async, [&] { return runtime.ai.generate_text("p", "x"); });
  while (!runtime.old_service->running) std::this_thread::sleep_for(1ms);

  auto next = std::make_shared<RecordingService>("new");
  auto previous = reload_ai_runtime(*runtime.slot, next, true);
  ASSERT_TRUE(previous.has_value());
  EXPECT_EQ(previous->get(), runtime.old_service.get());
  EXPECT_EQ(running.get().error(), NetworkErrorKind::Cancelled);
  EXPECT_EQ(runtime.slot->generation(), 2u);
  EXPECT_EQ(runtime.ai.generate_text("p", "x").value().text, "new");
  // The true passed to reload_ai_runtime arrives here: one withdrawal, recorded on the service
  // being installed.
  EXPECT_EQ(next->consents, (std::vector<std::pair<std::string, bool>>{{"smart-actions-recommendation", false}}));
}

TEST(ReloadableAiRuntime, ALeaseOutlivingTheDrainKeepsTheOldServiceAndGeneration) {
  // The lease is held to the end of the test, so the swap is certain to use up its drain time; 50
  // ms keeps that wait short.
  Runtime runtime(50);
  auto lease = enter_ai_runtime(runtime.slot);
  ASSERT_TRUE(lease.has_value());
  auto next = std::make_shared<RecordingService>("new");
  auto failed = reload_ai_runtime(*runtime.slot, next, true);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), AiReloadError::NotSwapped);
  // Consent on the new service is left alone when the drain fails, so a swap that did not happen
  // has no side effect there.
  EXPECT_TRUE(next->consents.empty());
  EXPECT_EQ(runtime.slot->generation(), 1u);
  EXPECT_TRUE(runtime.old_service->cancelled) << "the swap asked the request in flight to stop";
  // Without this reset the sticky flag would make the next call return Cancelled. The lease is
  // still held, so the call also shows that new entries are let in again after a failed swap.
  runtime.old_service->cancelled = false;
  EXPECT_EQ(runtime.ai.generate_text("p", "x").value().text, "old");
}

TEST(ReloadableAiRuntime, EntriesDuringASwapAreRefusedAtOnceAndCancelStillReachesTheService) {
  Runtime runtime(5000);
  auto lease = enter_ai_runtime(runtime.slot);
  ASSERT_TRUE(lease.has_value());
  // The swap blocks until the lease below is given up, so it needs a thread of its own.
  auto swap = std::async(std::launch::async, [&] {
    return reload_ai_runtime(*runtime.slot, std::make_shared<RecordingService>("new"), false);
  });
  // Wait for the swap to start refusing.
  while (runtime.ai.provider_id() != "unavailable") std::this_thread::sleep_for(1ms);
  EXPECT_EQ(runtime.ai.generate_text("p", "x").error(), NetworkErrorKind::Cancelled);
  // The swap sets this flag itself, so it is cleared first to show that the next cancel came
  // through the adapter.
  runtime.old_service->cancelled = false;
  runtime.ai.cancel_request();
  EXPECT_TRUE(runtime.old_service->cancelled);
  { auto released = std::move(*lease); }
  // The lease was moved into a block's local and ended there, which lets the drain finish; joining
  // the swap any earlier would wait out the full five seconds.
  ASSERT_TRUE(swap.get().has_value());
  EXPECT_EQ(runtime.ai.provider_id(), "new");
}

// A consent target carries the generation it was read under. The swap goes from 1 to 2, so the old
// target no longer matches although the purpose is the same, and only a target read again is
// accepted.
TEST(ReloadableAiRuntime, AConsentTargetFromBeforeASwapIsRefusedAfterIt) {
  Runtime runtime;
  auto target = runtime.ai.consent_target("p");
  ASSERT_TRUE(target.has_value());
  EXPECT_EQ(target->generation, 1u);
  ASSERT_TRUE(reload_ai_runtime(*runtime.slot, std::make_shared<RecordingService>("same"), false).has_value());
  auto refused = runtime.ai.grant_consent_if_unchanged("p", *target, true);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), NetworkErrorKind::ConsentUnusable);
  auto fresh = runtime.ai.consent_target("p");
  EXPECT_TRUE(runtime.ai.grant_consent_if_unchanged("p", *fresh, true).has_value());
}

TEST(ReloadableAiRuntime, WithoutAServiceEveryOperationSaysUnavailable) {
  auto slot = std::make_shared<AiRuntimeSlot>(nullptr);
  ReloadableAiService ai(slot);
  EXPECT_EQ(ai.provider_id(), "unavailable");
  EXPECT_EQ(ai.provider_identity(), (ProviderIdentity{"", "", "unavailable", "unavailable"}));
  // An empty slot fails with IoFailure, while an entry refused during a swap gets Cancelled;
  // provider_id reads "unavailable" in both cases.
  EXPECT_EQ(ai.generate_text("p", "x").error(), NetworkErrorKind::IoFailure);
  EXPECT_FALSE(ai.cancel_request());
}

TEST(ReloadableAiRuntime, TheSettingsChangeSwapsOnCommitAndPutsThePreviousBackOnRollback) {
  Runtime runtime;
  auto next = std::make_shared<RecordingService>("new");
  ReloadableAiRuntime component(runtime.slot, next);
  EXPECT_EQ(component.name(), "reloadable-ai-runtime");

  auto untouched = component.apply({}, {}, {});
  EXPECT_TRUE(untouched->rollback());  // before a commit: nothing to put back
  EXPECT_EQ(runtime.slot->generation(), 1u);

  // apply only prepares the change; the slot is untouched until commit.
  auto change = component.apply({}, {}, {});
  ASSERT_TRUE(change->commit());
  EXPECT_EQ(runtime.ai.provider_id(), "new");
  EXPECT_EQ(runtime.slot->generation(), 2u);
  ASSERT_TRUE(change->rollback());
  EXPECT_EQ(runtime.ai.provider_id(), "old");
  // Putting the old service back counts as another swap, so the generation runs 1, 2, 3 and does
  // not return to 1.
  EXPECT_EQ(runtime.slot->generation(), 3u);
  EXPECT_TRUE(runtime.old_service->consents.empty()) << "restoring never withdraws consent";
}

TEST(ReloadableAiRuntime, AFailedConsentWithdrawalKeepsThePreviousService) {
  Runtime runtime;
  auto next = std::make_shared<RecordingService>("new");
  next->refuse_consent = true;
  // The component is a temporary that is gone after this statement, so the prepared change must
  // hold the slot and the new service on its own.
  auto change = ReloadableAiRuntime(runtime.slot, next).apply({}, {}, {});
  EXPECT_FALSE(change->commit());
  EXPECT_EQ(runtime.ai.provider_id(), "old");
  EXPECT_EQ(runtime.slot->generation(), 1u);
}

class FakeSealer final : public SecretProtector {
 public:
  std::expected<std::string, SealError> protect(std::string_view plaintext) const override {
    return "sealed:" + std::string(plaintext);
  }
  std::expected<SecretBuffer, SealError> unprotect(std::string_view sealed) const override {
    // Input without the prefix fails to open, which is how the "not sealed" entry below stands for
    // an unusable key.
    if (!sealed.starts_with("sealed:")) return std::unexpected(SealError::Empty);
    // Seven is the length of "sealed:", so "sealed:oi" opens to "oi".
    return SecretBuffer(sealed.substr(7));
  }
};

TEST(ReloadAiSecretFields, ReadsOnlyTheKeysTheProvidersNeed) {
  SettingsDocument document;
  document.root = {{"GeminiApiKey", "sealed:g"},         {"OpenAIApiKey", "sealed:o"},
                   {"OpenAIImageApiKey", "sealed:oi"},   {"AnthropicApiKey", "not sealed"}};
  FakeSealer sealer;
  // Anthropic in the first place asks for its own key and OpenAI in the second for both OpenAI
  // keys. The Gemini key is in the document but neither provider needs it, so it is not returned.
  auto keys = reload_ai_secret_fields(document, sealer, AiProviderKind::Anthropic, AiProviderKind::OpenAI);
  EXPECT_FALSE(keys.gemini.has_value());
  EXPECT_EQ(keys.openai->view(), "o");
  EXPECT_EQ(keys.openai_image->view(), "oi");
  EXPECT_FALSE(keys.anthropic.has_value()) << "a key that does not open stays absent";

  auto ollama = reload_ai_secret_fields(document, sealer, AiProviderKind::Ollama, std::nullopt);
  EXPECT_FALSE(ollama.gemini || ollama.openai || ollama.openai_image || ollama.anthropic);
  EXPECT_EQ(reload_ai_secret_fields(document, sealer, AiProviderKind::Gemini, std::nullopt).gemini->view(), "g");
}

}  // namespace
}  // namespace rararodar
