#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "ai/ai_transport.h"
#include "ai/consent_store.h"
#include "ai/provider_configuration.h"
#include "transform/ai_service.h"

namespace rararodar {

inline constexpr std::string_view kImageGenerationPurpose = "transformation-image-generate";
inline constexpr std::string_view kSmartActionsPurpose = "smart-actions-recommendation";
inline constexpr uint64_t kRecommendationYieldWaitMs = 2000;

// How a service reaches the network; the process's resolver and the system's CA store unless a test
// hands in its own. Each request gets a policy of its own, so a check abandoned by a cancelled request
// never makes the next request fail.
struct AiNetworkAccess {
  NameResolver* resolver = nullptr;  // nothing: the process's resolver
  std::function<std::shared_ptr<CertificatePolicy>()> new_policy;  // empty: the system's CA store
};

// The service built from one set of settings: immutable apart from the one request it may be running.
// Consent lives in files beside the settings (`general_consent_path` names `ai-consent.json`).
// A request of the user's finding a smart-action recommendation running cancels it and waits (bounded)
// for its place, so a run started right after a copy is not refused as busy.
class ProviderAiService final : public AiService {
 public:
  ProviderAiService(AiConfiguration configuration, std::filesystem::path general_consent_path,
                    AiNetworkAccess network = {});

  std::string provider_id() override;
  ProviderIdentity provider_identity() override;
  ProviderIdentity purpose_identity(std::string_view purpose) override;
  [[nodiscard]] AiResult<ConsentTarget> consent_target(std::string_view purpose) override;
  [[nodiscard]] AiResult<void> grant_consent_if_unchanged(std::string_view purpose, const ConsentTarget& expected,
                                            bool granted) override;
  [[nodiscard]] AiResult<bool> consent_status(std::string_view purpose) override;
  [[nodiscard]] AiResult<void> set_consent(std::string_view purpose, bool granted) override;
  [[nodiscard]] AiResult<AiAnswerText> generate_text(std::string_view purpose, std::string_view prompt) override;
  [[nodiscard]] AiResult<AiAnswerText> generate_text_with_image(std::string_view purpose, std::string_view prompt,
                                                 const Bgra8Image& image) override;
  [[nodiscard]] AiResult<AiAnswerText> generate_text_before_deadline(std::string_view purpose, std::string_view prompt,
                                                      uint64_t deadline_ms, const CancelCheck& cancel) override;
  [[nodiscard]] AiResult<std::vector<std::byte>> generate_image(std::string_view purpose, std::string_view prompt) override;
  bool cancel_request() override;

 private:
  class RequestSlot;
  struct Deadline {
    std::optional<uint64_t> before_ms;
    const CancelCheck* caller_cancel = nullptr;
  };

  const AiProviderConfiguration* serving_configuration(std::string_view purpose) const;
  [[nodiscard]] AiResult<std::optional<AiConsentDocument>> read_text_consent(std::string_view purpose);
  [[nodiscard]] AiResult<std::optional<AiConsentDocument>> read_image_consent();
  [[nodiscard]] AiResult<AiAnswerText> run_text_request(std::string_view purpose, std::string_view prompt, const Bgra8Image* image,
                                         Deadline deadline);
  [[nodiscard]] AiResult<AiHttpResponse> send(const AiProviderConfiguration& configuration, const AiEndpoint& endpoint,
                                std::string body, const std::optional<AiConsentDocument>& consent,
                                std::string_view purpose, const CancelCheck& cancel, Deadline deadline);

  const AiConfiguration configuration_;
  const std::filesystem::path general_consent_path_;
  AiNetworkAccess network_;
  std::mutex text_consent_mutex_;   // the fallback read of the general record
  std::mutex image_consent_mutex_;  // read, and read-compute-write, of the image record
  FileConsentStore general_store_;
  FileConsentStore image_store_;
  std::mutex in_flight_mutex_;
  std::condition_variable in_flight_released_;
  std::shared_ptr<std::atomic<bool>> in_flight_;
  bool in_flight_is_recommendation_ = false;
};

// The service the settings-save path swaps in.
std::shared_ptr<AiService> build_ai_service(AiConfiguration configuration,
                                            std::filesystem::path general_consent_path, AiNetworkAccess network = {});

}  // namespace rararodar
