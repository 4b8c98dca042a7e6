#pragma once

#include "macro/trust/approval_store.h"
#include "macro/channel/broker_packet.h"
#include "macro/channel/wire_names.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rararodar {

// Changes to the approval store, each computed from a loaded snapshot and saved over its exact bytes, and
// the check of one launch against the approvals. "Now" for every check is the snapshot's load time.

using ConsentEpoch = std::array<std::byte, 16>;

struct ApprovalQuery {
  std::string macro_id;
  std::string definition_hash;
  ExecutableIdentity executable;
  ConsentEpoch consent_epoch{};
  uint32_t approval_contract_version = 1;
  LaunchKind launch_kind = LaunchKind::AdvancedRun;
  Capability capability = Capability::ProcessExecuteAdvanced;
};

// Creates the store (revision 1, enabled, no records); only over an absent or empty file.
[[nodiscard]] ApprovalResult<Sha256Digest> enable_macro_approvals(const ApprovalStore& store, const ConsentEpoch& epoch,
                                                                  uint64_t expires_at_ms, uint64_t now_ms);
[[nodiscard]] ApprovalResult<Sha256Digest> disable_macro_approvals(const ApprovalStore& store,
                                                                   const LoadedApprovals& snapshot);
// A new consent period with no records; never under the epoch of a disabled store.
[[nodiscard]] ApprovalResult<Sha256Digest> renew_approval_consent(const ApprovalStore& store,
                                                                  const LoadedApprovals& snapshot,
                                                                  const ConsentEpoch& epoch, uint64_t expires_at_ms);
[[nodiscard]] ApprovalResult<Sha256Digest> revoke_macro_approvals(const ApprovalStore& store,
                                                                  const LoadedApprovals& snapshot,
                                                                  std::string_view macro_id);
[[nodiscard]] ApprovalResult<Sha256Digest> clear_macro_approvals(const ApprovalStore& store,
                                                                 const LoadedApprovals& snapshot);
// Replaces the record of the query's macro, capability and launch kind; `kept` are identities of other
// files the new record holds as well. At the record limit expired records are dropped first; when none
// are, the addition is refused (InvalidPayload), so the store is never saved in a state that would not load.
[[nodiscard]] ApprovalResult<Sha256Digest> add_macro_approval(const ApprovalStore& store,
                                                              const LoadedApprovals& snapshot,
                                                              const ApprovalQuery& query,
                                                              const std::vector<ExecutableIdentity>& identities,
                                                              uint64_t expires_at_ms,
                                                              const std::vector<StoredIdentity>& kept = {});

bool consent_is_current(const LoadedApprovals& snapshot, const ConsentEpoch& epoch);
bool approval_matches(const LoadedApprovals& snapshot, const ApprovalQuery& query);

StoredIdentity stored_identity_from_executable(const ExecutableIdentity& identity);

}  // namespace rararodar
