#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "transform/ai_service.h"

namespace rararodar::test {

// Base for fakes that only answer requests: identities are fixed and consent reads as granted, so a test
// states only the answers it cares about.
class RequestOnlyAiService : public AiService {
 public:
  std::string provider_id() override { return "ollama"; }
  ProviderIdentity provider_identity() override { return {"fake-model", "http://127.0.0.1:11434", "ollama", "not-applicable"}; }
  ProviderIdentity purpose_identity(std::string_view) override { return provider_identity(); }
  AiResult<ConsentTarget> consent_target(std::string_view) override {
    return ConsentTarget{std::string(64, '0'), provider_identity(), 0};
  }
  AiResult<void> grant_consent_if_unchanged(std::string_view, const ConsentTarget&, bool) override { return {}; }
  AiResult<bool> consent_status(std::string_view) override { return true; }
  AiResult<void> set_consent(std::string_view, bool) override { return {}; }
  AiResult<AiAnswerText> generate_text_before_deadline(std::string_view purpose, std::string_view prompt, uint64_t,
                                                      const CancelCheck&) override {
    return generate_text(purpose, prompt);
  }
  bool cancel_request() override { return false; }
};

// A configured service whose every answer is empty: for tests that need a service to exist, not to answer.
class EmptyAnswerAiService : public RequestOnlyAiService {
 public:
  AiResult<AiAnswerText> generate_text(std::string_view, std::string_view) override { return AiAnswerText{}; }
  AiResult<AiAnswerText> generate_text_with_image(std::string_view, std::string_view, const Bgra8Image&) override {
    return AiAnswerText{};
  }
  AiResult<std::vector<std::byte>> generate_image(std::string_view, std::string_view) override { return {}; }
};

}  // namespace rararodar::test
