// A script run's AI calls on the program's AI service: consent decides availability, the run's tick-clock
// deadline reaches the service as the same time left on its own clock, and the cancel flag is the run's.
#include <gtest/gtest.h>

#include "common/clock.h"
#include "macro/host/ai_text_service.h"
#include "support/request_only_ai_service.h"

namespace rararodar {
namespace {

// Stands in for the AI service: the test sets consent and answer beforehand, and the fields after
// them record the number of requests and what the last one carried.
class RecordingAiService final : public test::EmptyAnswerAiService {
 public:
  AiResult<bool> consent = true;
  AiResult<AiAnswerText> answer = AiAnswerText{"generated"};
  int requests = 0;
  std::string purpose;
  uint64_t deadline_ms = 0;
  bool cancelled_at_request = false;

  AiResult<bool> consent_status(std::string_view) override { return consent; }
  AiResult<AiAnswerText> generate_text_before_deadline(std::string_view asked, std::string_view, uint64_t deadline,
                                                      const CancelCheck& cancel) override {
    ++requests;
    purpose = asked;
    deadline_ms = deadline;
    // Read during the request, since the flag could change afterwards.
    cancelled_at_request = cancel.cancelled();
    return answer;
  }
};

TEST(RuntimeAiTextService, AvailabilityIsTheRecordedConsentAndAFailedReadIsNoAnswer) {
  auto service = std::make_shared<RecordingAiService>();
  RuntimeAiTextService ai(service);
  EXPECT_EQ(ai.is_available("macro-ai-prompt"), std::optional<bool>(true));
  service->consent = false;
  EXPECT_EQ(ai.is_available("macro-ai-prompt"), std::optional<bool>(false));
  // A failed read gives no value, which a caller can tell apart from a recorded refusal (false).
  service->consent = std::unexpected(NetworkErrorKind::IoFailure);
  EXPECT_EQ(ai.is_available("macro-ai-prompt"), std::nullopt);
  EXPECT_EQ(RuntimeAiTextService(nullptr).is_available("macro-ai-prompt"), std::nullopt);
}

TEST(RuntimeAiTextService, TheDeadlineCarriesTheTimeLeftAndThePassedOneAsksNothing) {
  auto service = std::make_shared<RecordingAiService>();
  RuntimeAiTextService ai(service);
  CancelFlagByte cancel{0};

  // Taken before the call, it gives the lower bound of the deadline; the upper bound reads the
  // clock again after the call.
  const uint64_t before = monotonic_now_ms();
  EXPECT_EQ(ai.generate_text("macro-ai-prompt", "p", tick_count_now_ms() + 60'000, cancel),
            std::optional<std::string>("generated"));
  EXPECT_EQ(service->purpose, "macro-ai-prompt");
  // One second of slack covers time spent between the clock readings.
  EXPECT_GE(service->deadline_ms, before + 59'000);
  EXPECT_LE(service->deadline_ms, monotonic_now_ms() + 60'000);
  EXPECT_FALSE(service->cancelled_at_request);

  // The flag stays set for the rest of the test. A set flag does not stop the request; it reaches
  // the service through the cancel check.
  cancel.store(1);
  (void)ai.generate_text("macro-ai-prompt", "p", tick_count_now_ms() + 60'000, cancel);
  EXPECT_TRUE(service->cancelled_at_request);

  EXPECT_EQ(ai.generate_text("macro-ai-prompt", "p", tick_count_now_ms() - 1, cancel), std::nullopt);
  // Still the two requests from before, so the passed deadline was refused without asking the
  // service.
  EXPECT_EQ(service->requests, 2);

  service->answer = std::unexpected(NetworkErrorKind::Cancelled);
  EXPECT_EQ(ai.generate_text("macro-ai-prompt", "p", tick_count_now_ms() + 60'000, cancel), std::nullopt);
}

}  // namespace
}  // namespace rararodar
