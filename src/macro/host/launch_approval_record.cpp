/*
 * Turns a launch the user has approved into a record in the approval store, and drops such records
 * when the macro's definition is approved anew. Recording makes sure first that a store exists and
 * that its consent is the run's, then merges the files already recorded with the one being
 * launched. Each change to the store's consent is followed by a fresh load, because the later
 * steps work from the loaded copy.
 */
#include "macro/host/launch_approval_record.h"

#include "common/hex.h"
#include "common/try.h"

#include <algorithm>

namespace rararodar {
namespace {

// Keeps a store with bad content apart from one that merely could not be used, as callers may
// replace only the former.
std::unexpected<LaunchRecordError> fail_for(ApprovalStoreError error) {
  return std::unexpected(is_damaged_store_error(error) ? LaunchRecordError::Damaged : LaunchRecordError::Unavailable);
}

// The identities of other files the macro's live record of this launch kind holds, or ProgramChanged when
// it holds the query's file with another identity. A record of another definition or consent counts for
// nothing: the definition's approval covered what it launches first.
[[nodiscard]] std::expected<std::vector<StoredIdentity>, LaunchRecordError> other_recorded_files(
    const LoadedApprovals& loaded, const ApprovalQuery& query) {
  std::vector<StoredIdentity> others;
  const StoredIdentity wanted = stored_identity_from_executable(query.executable);
  for (const ApprovalRecord& record : loaded.payload.approvals) {
    // Both the consent and the expiry are checked against the loaded store; a record whose expiry
    // equals the load time already counts as expired.
    if (record.macro_id != query.macro_id || record.capability != wire_name(query.capability) ||
        record.launch_kind != wire_name(query.launch_kind) || record.definition_hash != query.definition_hash ||
        record.consent_epoch != loaded.payload.consent_epoch || record.expires_at_ms <= loaded.loaded_at_ms) {
      continue;
    }
    for (const StoredIdentity& identity : record.executable_identities) {
      // The file being launched is left out here because the caller passes it to the store
      // separately.
      if (identity == wanted) continue;
      if (identity.final_path == wanted.final_path) return std::unexpected(LaunchRecordError::ProgramChanged);
      others.push_back(identity);
    }
  }
  // Trims from the front: with 18 other files the first 2 are erased and the last 16 stay.
  if (others.size() > kLaunchRecordOtherFiles) others.erase(others.begin(), others.end() - kLaunchRecordOtherFiles);
  return others;
}

}  // namespace

std::expected<void, LaunchRecordError> record_launch_approval(const ApprovalStore& store, const ApprovalQuery& query,
                                                              std::optional<uint64_t> now_ms) {
  const auto unavailable = std::unexpected(LaunchRecordError::Unavailable);
  // Rules out overflow for the day added below, and so for the shorter hour as well. Without a
  // time nothing is read or written.
  if (!now_ms || *now_ms > UINT64_MAX - kApprovalConsentLifetimeMs) return unavailable;
  const uint64_t now = *now_ms;
  auto loaded = load_approval_store(store, now);
  // Only an absent store is created here; a damaged or unreadable one falls through to the error
  // return and is left as it is.
  if (!loaded && loaded.error() == ApprovalStoreError::NotFound) {
    if (!enable_macro_approvals(store, query.consent_epoch, now + kApprovalConsentLifetimeMs, now)) return unavailable;
    loaded = load_approval_store(store, now);
  }
  if (!loaded) return fail_for(loaded.error());
  // The reload after renewal matters: the copy in hand still carries the old consent, against
  // which records would be matched and the expiry capped.
  if (!consent_is_current(*loaded, query.consent_epoch)) {
    if (!renew_approval_consent(store, *loaded, query.consent_epoch, now + kApprovalConsentLifetimeMs)) {
      return unavailable;
    }
    loaded = load_approval_store(store, now);
    if (!loaded) return fail_for(loaded.error());
  }
  const auto others = RARARODAR_TRY(other_recorded_files(*loaded, query));
  // A record never outlives the consent it was given under.
  const uint64_t expires = std::min(now + kLaunchApprovalLifetimeMs, loaded->payload.consent_expires_at_ms);
  if (!add_macro_approval(store, *loaded, query, {query.executable}, expires, others)) return unavailable;
  return {};
}

std::expected<void, LaunchRecordError> forget_launch_approvals(const ApprovalStore& store, std::string_view macro_id,
                                                               const ConsentEpoch& epoch,
                                                               std::optional<uint64_t> now_ms) {
  const auto unavailable = std::unexpected(LaunchRecordError::Unavailable);
  if (!now_ms || *now_ms > UINT64_MAX - kApprovalConsentLifetimeMs) return unavailable;
  const auto loaded = load_approval_store(store, *now_ms);
  if (loaded) {
    if (!revoke_macro_approvals(store, *loaded, macro_id)) return unavailable;
    return {};
  }
  // An absent store holds no records to forget, so this counts as success and no store is created.
  if (loaded.error() == ApprovalStoreError::NotFound) return {};
  // A store that could not be read for another reason may still hold good records, so only damage
  // leads to replacement.
  if (!is_damaged_store_error(loaded.error())) return unavailable;
  ApprovalPayload fresh;
  fresh.enabled = true;
  fresh.consent_epoch = hex_encode_lower(epoch);
  fresh.consent_expires_at_ms = *now_ms + kApprovalConsentLifetimeMs;
  if (!replace_damaged_approval_store(store, fresh, *now_ms)) return unavailable;
  return {};
}

}  // namespace rararodar
