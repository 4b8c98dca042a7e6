/*
 * Computes changes to the approval store and checks launches against it. Except for the first
 * creation, a change copies the snapshot's payload, raises the revision by one, edits the copy and
 * saves it with the snapshot's base digest. The snapshot itself stays as it was, so a caller needs
 * a fresh load before the next change. Executables go through one conversion both when they are
 * stored and when they are looked up, which keeps the two comparable.
 */
#include "macro/trust/approval_matching.h"

#include "common/hex.h"
#include "common/try.h"
#include "common/utf.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace rararodar {
namespace {

// File names on this system are bytes; what the store keeps must be text.
std::string with_invalid_bytes_replaced(std::string_view path) {
  // A name such as "/a", the byte FF, then "b" is kept as "/a", U+FFFD, "b". Names that differ
  // only in invalid bytes can thus become the same text; the other identity fields still tell the
  // files apart.
  std::string out;
  for (size_t offset = 0; offset < path.size();) {
    auto decoded = decode_utf8_at(path, offset);
    if (decoded) {
      out.append(path.substr(offset, decoded->length));
      offset += decoded->length;
    } else {
      append_utf8(out, U'\uFFFD');
      // Only one byte is skipped, so decoding picks up again at the next valid character and the
      // loop always advances.
      ++offset;
    }
  }
  return out;
}

// Sixteen bytes become 32 lower-case digits; epochs are compared in this text form.
std::string epoch_text(const ConsentEpoch& epoch) { return hex_encode_lower(epoch); }

// The snapshot's payload with the next revision, or InvalidPayload when the revision cannot grow.
[[nodiscard]] ApprovalResult<ApprovalPayload> next_revision(const LoadedApprovals& snapshot) {
  // Growing past the maximum would wrap to 0, a revision that validate_approval_payload refuses.
  if (snapshot.payload.revision == std::numeric_limits<uint64_t>::max()) {
    return std::unexpected(ApprovalStoreError::InvalidPayload);
  }
  ApprovalPayload next = snapshot.payload;
  ++next.revision;
  return next;
}

// Runs change on a copy whose revision is already raised, then saves. The base digest is the one
// taken at load time, not a fresh one, so the change stays tied to the content it was computed
// from.
template <typename Change>
[[nodiscard]] ApprovalResult<Sha256Digest> change_and_save(const ApprovalStore& store, const LoadedApprovals& snapshot,
                                             Change change) {
  auto next = RARARODAR_TRY(next_revision(snapshot));
  change(next);
  return save_approval_payload(store, snapshot.base_digest, next);
}

// These three fields together name a record. The definition hash is left out, so approving an
// edited macro replaces its old record instead of adding a second.
bool same_key(const ApprovalRecord& record, std::string_view macro_id, std::string_view capability,
              std::string_view launch_kind) {
  return record.macro_id == macro_id && record.capability == capability && record.launch_kind == launch_kind;
}

}  // namespace

// The hex is lower case because validate_record accepts nothing else for the file id and the
// digest.
StoredIdentity stored_identity_from_executable(const ExecutableIdentity& identity) {
  return {with_invalid_bytes_replaced(identity.final_path), identity.volume_serial, hex_encode_lower(identity.file_id),
          hex_encode_lower(identity.sha256)};
}

ApprovalResult<Sha256Digest> enable_macro_approvals(const ApprovalStore& store, const ConsentEpoch& epoch,
                                                    uint64_t expires_at_ms, uint64_t now_ms) {
  if (now_ms >= expires_at_ms) return std::unexpected(ApprovalStoreError::ConsentRejected);
  ApprovalPayload payload;
  // Zero is not a valid revision, so a new store starts at 1.
  payload.revision = 1;
  payload.enabled = true;
  payload.consent_epoch = epoch_text(epoch);
  payload.consent_expires_at_ms = expires_at_ms;
  return save_approval_payload(store, sha256(std::string_view{}), payload);
}

ApprovalResult<Sha256Digest> disable_macro_approvals(const ApprovalStore& store, const LoadedApprovals& snapshot) {
  return change_and_save(store, snapshot, [&](ApprovalPayload& next) {
    // The records have to go, since a disabled payload that holds any does not validate. The epoch
    // stays, which is how renew_approval_consent recognises it later, and the consent ends at the
    // load time.
    next.enabled = false;
    next.approvals.clear();
    next.consent_expires_at_ms = snapshot.loaded_at_ms;
  });
}

ApprovalResult<Sha256Digest> renew_approval_consent(const ApprovalStore& store, const LoadedApprovals& snapshot,
                                                    const ConsentEpoch& epoch, uint64_t expires_at_ms) {
  if (expires_at_ms <= snapshot.loaded_at_ms) return std::unexpected(ApprovalStoreError::ConsentRejected);
  std::string text = epoch_text(epoch);
  // Only a disabled store refuses its own epoch: after disabling under epoch A, renewing with A
  // fails and with B succeeds. An enabled store may be renewed under the same one.
  if (!snapshot.payload.enabled && snapshot.payload.consent_epoch == text) {
    return std::unexpected(ApprovalStoreError::ConsentRejected);
  }
  return change_and_save(store, snapshot, [&](ApprovalPayload& next) {
    next.schema = kApprovalPayloadSchema;
    next.enabled = true;
    next.consent_epoch = text;
    next.consent_expires_at_ms = expires_at_ms;
    // Old records carry the earlier epoch and expiry, and validation demands that each record's
    // epoch equal the payload's.
    next.approvals.clear();
  });
}

ApprovalResult<Sha256Digest> revoke_macro_approvals(const ApprovalStore& store, const LoadedApprovals& snapshot,
                                                    std::string_view macro_id) {
  return change_and_save(store, snapshot, [&](ApprovalPayload& next) {
    // Takes every record of the macro, whatever its capability or launch kind. When none is found
    // the store is still saved with a new revision.
    std::erase_if(next.approvals, [&](const ApprovalRecord& record) { return record.macro_id == macro_id; });
  });
}

ApprovalResult<Sha256Digest> clear_macro_approvals(const ApprovalStore& store, const LoadedApprovals& snapshot) {
  // Consent stays enabled and keeps its epoch and expiry, unlike in disable_macro_approvals.
  return change_and_save(store, snapshot, [](ApprovalPayload& next) { next.approvals.clear(); });
}

ApprovalResult<Sha256Digest> add_macro_approval(const ApprovalStore& store, const LoadedApprovals& snapshot,
                                                const ApprovalQuery& query,
                                                const std::vector<ExecutableIdentity>& identities,
                                                uint64_t expires_at_ms, const std::vector<StoredIdentity>& kept) {
  const ApprovalPayload& payload = snapshot.payload;
  const uint64_t now = snapshot.loaded_at_ms;
  std::string epoch = epoch_text(query.consent_epoch);
  // The approval must end after now and no later than the consent. With now at 1000 and consent
  // until 5000, an expiry of 5000 passes while 1000 and 5001 are refused. The query's own
  // executable has to be among the identities, so the new record covers the launch it was made
  // for.
  bool allowed = payload.enabled && expires_at_ms <= payload.consent_expires_at_ms && expires_at_ms > now &&
                 now < payload.consent_expires_at_ms && !identities.empty() && epoch == payload.consent_epoch &&
                 query.approval_contract_version == 1 && (std::ranges::find(identities, query.executable) != identities.end());
  if (!allowed) return std::unexpected(ApprovalStoreError::ConsentRejected);
  auto next = RARARODAR_TRY(next_revision(snapshot));

  std::string_view capability = wire_name(query.capability);
  std::string_view launch_kind = wire_name(query.launch_kind);
  // The record being replaced goes before the limit is tested, so replacing one in a full store
  // needs no extra room.
  std::erase_if(next.approvals,
                [&](const ApprovalRecord& record) { return same_key(record, query.macro_id, capability, launch_kind); });
  if (next.approvals.size() >= kMaxApprovalRecords) {
    // A record expiring exactly now counts as expired, just as approval_matches sees it, so no
    // record that could still match is dropped.
    std::erase_if(next.approvals, [&](const ApprovalRecord& record) { return record.expires_at_ms <= now; });
    if (next.approvals.size() >= kMaxApprovalRecords) return std::unexpected(ApprovalStoreError::InvalidPayload);
  }

  ApprovalRecord record;
  record.macro_id = query.macro_id;
  record.definition_hash = query.definition_hash;
  record.capability = capability;
  record.launch_kind = launch_kind;
  record.consent_epoch = epoch;
  record.approval_contract_version = 1;
  record.expires_at_ms = expires_at_ms;
  for (const ExecutableIdentity& identity : identities) {
    record.executable_identities.push_back(stored_identity_from_executable(identity));
  }
  // Kept identities follow the new ones, and those already present are left out.
  for (const StoredIdentity& identity : kept) {
    if (std::ranges::find(record.executable_identities, identity) == record.executable_identities.end()) {
      record.executable_identities.push_back(identity);
    }
  }
  next.approvals.push_back(std::move(record));
  // Sorting by key makes the stored order independent of the order in which approvals were given.
  std::ranges::stable_sort(next.approvals, [](const ApprovalRecord& a, const ApprovalRecord& b) {
    return std::tie(a.macro_id, a.capability, a.launch_kind) < std::tie(b.macro_id, b.capability, b.launch_kind);
  });
  return save_approval_payload(store, snapshot.base_digest, next);
}

bool consent_is_current(const LoadedApprovals& snapshot, const ConsentEpoch& epoch) {
  const ApprovalPayload& payload = snapshot.payload;
  // The end is exclusive: at the very millisecond of expiry the consent is over.
  return payload.enabled && snapshot.loaded_at_ms < payload.consent_expires_at_ms &&
         payload.consent_epoch == epoch_text(epoch);
}

bool approval_matches(const LoadedApprovals& snapshot, const ApprovalQuery& query) {
  const ApprovalPayload& payload = snapshot.payload;
  const uint64_t now = snapshot.loaded_at_ms;
  if (!payload.enabled || now >= payload.consent_expires_at_ms) return false;
  std::string epoch = epoch_text(query.consent_epoch);
  if (epoch != payload.consent_epoch) return false;
  // Converted just as it was for storing, then compared as a whole, so a file whose content
  // changed has another digest and no longer matches.
  StoredIdentity wanted = stored_identity_from_executable(query.executable);
  for (const ApprovalRecord& record : payload.approvals) {
    // A record that misses on any point is passed over and the search goes on; only one record
    // meeting all of them approves the launch.
    bool covers = now < record.expires_at_ms && record.macro_id == query.macro_id &&
                  record.definition_hash == query.definition_hash &&
                  record.capability == wire_name(query.capability) &&
                  record.launch_kind == wire_name(query.launch_kind) && record.consent_epoch == epoch &&
                  record.approval_contract_version == query.approval_contract_version;
    if (covers && (std::ranges::find(record.executable_identities, wanted) != record.executable_identities.end())) return true;
  }
  return false;
}

}  // namespace rararodar
