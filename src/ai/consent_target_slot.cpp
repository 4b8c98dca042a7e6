#include "ai/consent_target_slot.h"

#include "common/try.h"

#include <utility>

namespace rararodar {

void ConsentTargetSlot::clear_pending_consent() {
  std::lock_guard lock(mutex_);
  pending_.reset();
}

AiResult<ConsentTarget> ConsentTargetSlot::capture_pending_consent(AiService& service, std::string_view purpose) {
  std::lock_guard lock(mutex_);
  pending_.reset();
  auto target = RARARODAR_TRY(service.consent_target(purpose));
  pending_ = Pending{target, std::string(purpose)};
  return target;
}

AiResult<void> ConsentTargetSlot::grant_pending_consent(AiService& service, std::string_view purpose) {
  std::optional<Pending> taken;
  {
    std::lock_guard lock(mutex_);
    taken = std::exchange(pending_, std::nullopt);
  }
  if (!taken || taken->purpose != purpose) return std::unexpected(NetworkErrorKind::ConsentUnusable);
  return service.grant_consent_if_unchanged(purpose, taken->target, true);
}

}  // namespace rararodar
