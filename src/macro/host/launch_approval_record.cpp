#include "macro/host/launch_approval_record.h"

#include <algorithm>

namespace rararodar {

std::expected<void, MacroErrorCode> record_launch_approval(const ApprovalStore& store, const ApprovalQuery& query,
                                                           std::optional<uint64_t> now_ms) {
  const auto unavailable = std::unexpected(MacroErrorCode::ApprovalUnavailable);
  if (!now_ms || *now_ms > UINT64_MAX - kApprovalConsentLifetimeMs) return unavailable;
  const uint64_t now = *now_ms;
  auto loaded = load_approval_store(store, now);
  if (!loaded && loaded.error() == ApprovalStoreError::NotFound) {
    if (!enable_macro_approvals(store, query.consent_epoch, now + kApprovalConsentLifetimeMs, now)) return unavailable;
    loaded = load_approval_store(store, now);
  }
  if (!loaded) return unavailable;
  if (!consent_is_current(*loaded, query.consent_epoch)) {
    if (!renew_approval_consent(store, *loaded, query.consent_epoch, now + kApprovalConsentLifetimeMs)) {
      return unavailable;
    }
    loaded = load_approval_store(store, now);
    if (!loaded) return unavailable;
  }
  // A record never outlives the consent it was given under.
  const uint64_t expires = std::min(now + kLaunchApprovalLifetimeMs, loaded->payload.consent_expires_at_ms);
  if (!add_macro_approval(store, *loaded, query, {query.executable}, expires)) return unavailable;
  return {};
}

}  // namespace rararodar
