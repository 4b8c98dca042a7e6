#pragma once

#include <condition_variable>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>

#include "ai/provider_configuration.h"
#include "platform/secret_sealing.h"
#include "settings/settings_file.h"
#include "settings/settings_transaction.h"
#include "transform/ai_service.h"

namespace rararodar {

inline constexpr uint64_t kAiDrainTimeoutMs = 35000;

// Why a reload left the previous service in place.
enum class AiReloadError : uint8_t {
  NotSwapped = 2,  // leases outlived the drain time-out, or the new service could not record the smart-actions
                   // consent as withdrawn
};

// The one place the running program's concrete AI service lives. Users hold the slot through
// `ReloadableAiService`; a swap refuses new entries, cancels the request in flight, waits (bounded) until
// every lease has left and only then installs the new service.
class AiRuntimeSlot {
 public:
  explicit AiRuntimeSlot(std::shared_ptr<AiService> service, uint64_t drain_timeout_ms = kAiDrainTimeoutMs)
      : drain_timeout_ms_(drain_timeout_ms), service_(std::move(service)) {}

  uint64_t generation() const {
    std::lock_guard lock(mutex_);
    return generation_;
  }
  std::shared_ptr<AiService> current_service() const {
    std::lock_guard lock(mutex_);
    return service_;
  }

 private:
  friend class AiRuntimeLease;
  friend std::expected<class AiRuntimeLease, NetworkErrorKind> enter_ai_runtime(
      const std::shared_ptr<AiRuntimeSlot>& slot);
  friend std::expected<std::shared_ptr<AiService>, AiReloadError> reload_ai_runtime(
      AiRuntimeSlot& slot, std::shared_ptr<AiService> next, bool withdraw_smart_actions_consent);
  friend class ReloadableAiService;

  const uint64_t drain_timeout_ms_;
  mutable std::mutex mutex_;
  std::condition_variable drained_;
  uint64_t generation_ = 1;
  uint64_t active_requests_ = 0;
  std::shared_ptr<AiService> service_;
  bool reloading_ = false;
};

// While a lease lives, the service it holds cannot be swapped out.
class AiRuntimeLease {
 public:
  AiRuntimeLease(AiRuntimeLease&& other) noexcept
      : slot_(std::move(other.slot_)), service_(std::move(other.service_)), generation_(other.generation_) {}
  AiRuntimeLease(const AiRuntimeLease&) = delete;
  AiRuntimeLease& operator=(const AiRuntimeLease&) = delete;
  AiRuntimeLease& operator=(AiRuntimeLease&&) = delete;
  ~AiRuntimeLease();

  AiService& service() const { return *service_; }
  uint64_t generation() const { return generation_; }

 private:
  friend std::expected<AiRuntimeLease, NetworkErrorKind> enter_ai_runtime(const std::shared_ptr<AiRuntimeSlot>& slot);
  AiRuntimeLease(std::shared_ptr<AiRuntimeSlot> slot, std::shared_ptr<AiService> service, uint64_t generation)
      : slot_(std::move(slot)), service_(std::move(service)), generation_(generation) {}
  std::shared_ptr<AiRuntimeSlot> slot_;
  std::shared_ptr<AiService> service_;
  uint64_t generation_;
};

// Cancelled (9) during a swap; IoFailure (15) without a service.
[[nodiscard]] std::expected<AiRuntimeLease, NetworkErrorKind> enter_ai_runtime(const std::shared_ptr<AiRuntimeSlot>& slot);

// The previous service; on failure the previous service stays.
[[nodiscard]] std::expected<std::shared_ptr<AiService>, AiReloadError> reload_ai_runtime(
    AiRuntimeSlot& slot, std::shared_ptr<AiService> next, bool withdraw_smart_actions_consent);

// The AI service every part of the program holds: each operation runs on the service installed when it
// started. Consent targets carry the slot's generation so a target from before a swap is refused after it.
class ReloadableAiService final : public AiService {
 public:
  explicit ReloadableAiService(std::shared_ptr<AiRuntimeSlot> slot) : slot_(std::move(slot)) {}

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
  std::shared_ptr<AiRuntimeSlot> slot_;
};

// Swaps the AI service inside a settings save: the commit installs the service built for the new settings
// (withdrawing its smart-actions consent), a rollback after a commit puts the previous one back.
class ReloadableAiRuntime final : public RuntimeComponent {
 public:
  ReloadableAiRuntime(std::shared_ptr<AiRuntimeSlot> slot, std::shared_ptr<AiService> next)
      : slot_(std::move(slot)), next_(std::move(next)) {}

  std::string name() const override { return "reloadable-ai-runtime"; }
  std::vector<SettingsChange> watched_changes() const override { return {SettingsChange::Ai}; }
  bool watches_protected_fields() const override { return true; }
  std::unique_ptr<PreparedRuntimeChange> apply(const AppSettings&, const AppSettings&,
                                               const SettingsChangeSet&) override;

 private:
  std::shared_ptr<AiRuntimeSlot> slot_;
  std::shared_ptr<AiService> next_;
};

// The opened API keys the providers of the settings need; a key that is missing, empty or cannot be
// opened stays absent.
AiApiKeys reload_ai_secret_fields(const SettingsDocument& document, const SecretProtector& sealer,
                                  AiProviderKind selected, std::optional<AiProviderKind> image_provider);

}  // namespace rararodar
