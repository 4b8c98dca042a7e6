/*
 * Lets the AI service be replaced while callers keep using the same object. ReloadableAiService
 * forwards its requests under a lease, which counts the request in the shared slot. A reload
 * closes the slot to new leases, cancels the installed service, waits for the count to reach zero,
 * then swaps the service and raises the generation. AiRuntimeChange wraps that swap as a commit
 * that can be rolled back. Cancelling bypasses the lease, and the slot's state is changed here
 * under its mutex.
 */
#include "ai/ai_runtime.h"

#include <chrono>
#include <limits>
#include <utility>

#include "ai/provider_ai_service.h"
#include "settings/protected_settings.h"

namespace rararodar {
namespace {

constexpr std::string_view kUnavailable = "unavailable";

ProviderIdentity unavailable_identity() { return {"", "", std::string(kUnavailable), std::string(kUnavailable)}; }

// One operation on the service installed now, or the answer for a slot that cannot be entered.
template <typename Result, typename Operation, typename Unavailable>
[[nodiscard]] Result forward(const std::shared_ptr<AiRuntimeSlot>& slot, Operation&& operation, Unavailable&& unavailable) {
  // The lease lives until the operation's result has been built, so a reload waits for the whole
  // call.
  auto lease = enter_ai_runtime(slot);
  if (!lease) return unavailable(lease.error());
  return operation(*lease);
}

// Holds both services around a swap: next_ is what commit installs, and previous_ keeps the
// replaced one alive for rollback. applied_ tells which of the two steps is allowed.
class AiRuntimeChange final : public PreparedRuntimeChange {
 public:
  AiRuntimeChange(std::shared_ptr<AiRuntimeSlot> slot, std::shared_ptr<AiService> next)
      : slot_(std::move(slot)), next_(std::move(next)) {}

  bool commit() override {
    // A second commit without a rollback between is refused; it would overwrite previous_ with the
    // service this change itself installed.
    if (applied_) return false;
    // The true withdraws the Smart Actions consent on the incoming service; rollback passes false
    // and leaves the consent alone.
    auto previous = reload_ai_runtime(*slot_, next_, true);
    if (!previous) return false;
    previous_ = std::move(*previous);
    applied_ = true;
    return true;
  }

  bool rollback() override {
    // Nothing was swapped, so there is nothing to undo and this counts as success.
    if (!applied_) return true;
    auto replaced = reload_ai_runtime(*slot_, std::exchange(previous_, nullptr), false);
    if (!replaced) return false;
    applied_ = false;
    return true;
  }

 private:
  std::shared_ptr<AiRuntimeSlot> slot_;
  std::shared_ptr<AiService> next_;
  std::shared_ptr<AiService> previous_;
  bool applied_ = false;
};

}  // namespace

AiRuntimeLease::~AiRuntimeLease() {
  // A lease without a slot was not counted, so it has nothing to give back.
  if (!slot_) return;
  {
    std::lock_guard lock(slot_->mutex_);
    // The count is unsigned: going below zero would wrap to the maximum, and enter_ai_runtime
    // would then refuse every request.
    if (slot_->active_requests_ > 0) --slot_->active_requests_;
    // Wakes a reload that is waiting for the last lease.
    if (slot_->active_requests_ == 0) slot_->drained_.notify_all();
  }
  // Done after the lock is gone, so that if this is the last reference, the service is not
  // destroyed under the slot's mutex.
  service_.reset();
}

std::expected<AiRuntimeLease, NetworkErrorKind> enter_ai_runtime(const std::shared_ptr<AiRuntimeSlot>& slot) {
  std::lock_guard lock(slot->mutex_);
  // A running reload answers Cancelled, while a slot without a service answers IoFailure, so
  // callers can tell the two apart.
  if (slot->reloading_) return std::unexpected(NetworkErrorKind::Cancelled);
  // At the maximum count one more lease would wrap it to 0, and a reload would take the slot for
  // drained.
  if (!slot->service_ || slot->active_requests_ == std::numeric_limits<uint64_t>::max()) {
    return std::unexpected(NetworkErrorKind::IoFailure);
  }
  ++slot->active_requests_;
  // The lease keeps its own reference to the service and the generation read under the same lock,
  // so the two belong together.
  return AiRuntimeLease(slot, slot->service_, slot->generation_);
}

std::expected<std::shared_ptr<AiService>, AiReloadError> reload_ai_runtime(AiRuntimeSlot& slot,
                                                                           std::shared_ptr<AiService> next,
                                                                           bool withdraw_smart_actions_consent) {
  std::shared_ptr<AiService> installed;
  {
    std::lock_guard lock(slot.mutex_);
    // Set before the cancel below, so no request can enter after it and run on uncancelled. The
    // copied pointer keeps the service alive once the lock is released.
    slot.reloading_ = true;
    installed = slot.service_;
  }
  // Outside the lock: the request in flight ends early and gives its lease back.
  if (installed) installed->cancel_request();

  std::unique_lock lock(slot.mutex_);
  // Reopens the slot with the old service and the old generation. The requests that were already
  // cancelled stay cancelled.
  auto give_up = [&] {
    slot.reloading_ = false;
    slot.drained_.notify_all();
    return std::unexpected(AiReloadError::NotSwapped);
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(slot.drain_timeout_ms_);
  // Waiting releases the mutex, which returning leases need. The deadline is fixed beforehand, so
  // early wakeups do not extend it; if leases remain when it passes, the swap is given up.
  if (!slot.drained_.wait_until(lock, deadline, [&] { return slot.active_requests_ == 0; })) return give_up();
  // No lease exists and entries are refused: the small consent write may run under the lock.
  if (withdraw_smart_actions_consent && next && !next->set_consent(kSmartActionsPurpose, false)) return give_up();
  // A null next empties the slot, and later entries then get IoFailure.
  std::shared_ptr<AiService> previous = std::exchange(slot.service_, std::move(next));
  // Raising the number makes consent targets handed out before the swap stale.
  ++slot.generation_;
  slot.reloading_ = false;
  slot.drained_.notify_all();
  return previous;
}

// The return type has no room for an error, so a slot that cannot be entered gives the text
// "unavailable".
std::string ReloadableAiService::provider_id() {
  return forward<std::string>(
      slot_, [](AiRuntimeLease& lease) { return lease.service().provider_id(); },
      [](NetworkErrorKind) { return std::string(kUnavailable); });
}

ProviderIdentity ReloadableAiService::provider_identity() {
  return forward<ProviderIdentity>(
      slot_, [](AiRuntimeLease& lease) { return lease.service().provider_identity(); },
      [](NetworkErrorKind) { return unavailable_identity(); });
}

ProviderIdentity ReloadableAiService::purpose_identity(std::string_view purpose) {
  return forward<ProviderIdentity>(
      slot_, [&](AiRuntimeLease& lease) { return lease.service().purpose_identity(purpose); },
      [](NetworkErrorKind) { return unavailable_identity(); });
}

AiResult<ConsentTarget> ReloadableAiService::consent_target(std::string_view purpose) {
  return forward<AiResult<ConsentTarget>>(
      slot_,
      [&](AiRuntimeLease& lease) {
        auto target = lease.service().consent_target(purpose);
        // Stamps the target with the generation of the lease it was read under, for
        // grant_consent_if_unchanged to compare.
        if (target) target->generation = lease.generation();
        return target;
      },
      [](NetworkErrorKind kind) { return std::unexpected(kind); });
}

AiResult<void> ReloadableAiService::grant_consent_if_unchanged(std::string_view purpose,
                                                               const ConsentTarget& expected, bool granted) {
  return forward<AiResult<void>>(
      slot_,
      [&](AiRuntimeLease& lease) -> AiResult<void> {
        // A target stamped 3 that comes back after a swap to 4 is refused here, so an answer given
        // about the old service does not reach the new one.
        if (expected.generation != lease.generation()) return std::unexpected(NetworkErrorKind::ConsentUnusable);
        ConsentTarget unstamped = expected;
        // The stamp belongs to the slot, so the service is given 0 in its place.
        unstamped.generation = 0;
        return lease.service().grant_consent_if_unchanged(purpose, unstamped, granted);
      },
      [](NetworkErrorKind kind) { return std::unexpected(kind); });
}

AiResult<bool> ReloadableAiService::consent_status(std::string_view purpose) {
  return forward<AiResult<bool>>(
      slot_, [&](AiRuntimeLease& lease) { return lease.service().consent_status(purpose); },
      [](NetworkErrorKind kind) { return std::unexpected(kind); });
}

AiResult<void> ReloadableAiService::set_consent(std::string_view purpose, bool granted) {
  return forward<AiResult<void>>(
      slot_, [&](AiRuntimeLease& lease) { return lease.service().set_consent(purpose, granted); },
      [](NetworkErrorKind kind) { return std::unexpected(kind); });
}

AiResult<AiAnswerText> ReloadableAiService::generate_text(std::string_view purpose, std::string_view prompt) {
  return forward<AiResult<AiAnswerText>>(
      slot_, [&](AiRuntimeLease& lease) { return lease.service().generate_text(purpose, prompt); },
      [](NetworkErrorKind kind) { return std::unexpected(kind); });
}

AiResult<AiAnswerText> ReloadableAiService::generate_text_with_image(std::string_view purpose, std::string_view prompt,
                                                                     const Bgra8Image& image) {
  return forward<AiResult<AiAnswerText>>(
      slot_, [&](AiRuntimeLease& lease) { return lease.service().generate_text_with_image(purpose, prompt, image); },
      [](NetworkErrorKind kind) { return std::unexpected(kind); });
}

AiResult<AiAnswerText> ReloadableAiService::generate_text_before_deadline(std::string_view purpose,
                                                                          std::string_view prompt, uint64_t deadline_ms,
                                                                          const CancelCheck& cancel) {
  return forward<AiResult<AiAnswerText>>(
      slot_,
      [&](AiRuntimeLease& lease) {
        // The deadline and the cancel check pass through unchanged; the time a reload waits for
        // this call is bounded by the slot's own drain timeout.
        return lease.service().generate_text_before_deadline(purpose, prompt, deadline_ms, cancel);
      },
      [](NetworkErrorKind kind) { return std::unexpected(kind); });
}

AiResult<std::vector<std::byte>> ReloadableAiService::generate_image(std::string_view purpose,
                                                                     std::string_view prompt) {
  return forward<AiResult<std::vector<std::byte>>>(
      slot_, [&](AiRuntimeLease& lease) { return lease.service().generate_image(purpose, prompt); },
      [](NetworkErrorKind kind) { return std::unexpected(kind); });
}

// Reaches the installed service even during a swap, so a swap's own cancel and the user's both land.
bool ReloadableAiService::cancel_request() {
  // Takes no lease, so it works while entries are refused. The local pointer keeps the service
  // alive during the call, and an empty slot gives false.
  auto service = slot_->current_service();
  return service && service->cancel_request();
}

std::unique_ptr<PreparedRuntimeChange> ReloadableAiRuntime::apply(const AppSettings&, const AppSettings&,
                                                                  const SettingsChangeSet&) {
  // Only prepares the change; the slot is not touched until commit is called.
  return std::make_unique<AiRuntimeChange>(slot_, next_);
}

// Opens just the sealed keys that the chosen providers need and leaves the others at their
// defaults. With Gemini selected and OpenAI for images, it opens the Gemini key and both OpenAI
// keys but not the Anthropic one.
AiApiKeys reload_ai_secret_fields(const SettingsDocument& document, const SecretProtector& sealer,
                                  AiProviderKind selected, std::optional<AiProviderKind> image_provider) {
  // An empty optional compares unequal, so having no image provider gives false.
  const bool image_openai = image_provider == AiProviderKind::OpenAI;
  AiApiKeys keys;
  if (selected == AiProviderKind::Gemini) keys.gemini = open_protected_field(document, "GeminiApiKey", sealer);
  if (selected == AiProviderKind::OpenAI || image_openai) keys.openai = open_protected_field(document, "OpenAIApiKey", sealer);
  if (image_openai) keys.openai_image = open_protected_field(document, "OpenAIImageApiKey", sealer);
  if (selected == AiProviderKind::Anthropic) keys.anthropic = open_protected_field(document, "AnthropicApiKey", sealer);
  return keys;
}

}  // namespace rararodar
