#pragma once

// The approval an advanced launch leaves in the approval store when the user has approved the run that
// asks for it: the launch is then authorized against that record, and the settings page lists and
// revokes it. The store is enabled under the run's consent for a day when it is absent, renewed when its
// consent is not the run's, and the record of this macro, definition and program holds for an hour.
// A record names each file the macro launched by its identity: a file that is no longer the one recorded
// (edited, replaced) is not taken up silently; the macro needs a new approval first.

#include "macro/channel/macro_error_code.h"
#include "macro/trust/approval_matching.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

namespace rararodar {

inline constexpr uint64_t kApprovalConsentLifetimeMs = 86'400'000;
inline constexpr uint64_t kLaunchApprovalLifetimeMs = 3'600'000;
// Files of one macro's record besides the one launched now; the oldest go first.
inline constexpr size_t kLaunchRecordOtherFiles = 16;

enum class LaunchRecordError {
  // No clock, the store cannot be read or written, or its consent cannot be taken up (an epoch whose
  // approvals were switched off is spent).
  Unavailable,
  Damaged,         // the store's file holds something that is no approval store
  ProgramChanged,  // the record names this file with another identity
};

[[nodiscard]] std::expected<void, LaunchRecordError> record_launch_approval(const ApprovalStore& store,
                                                                            const ApprovalQuery& query,
                                                                            std::optional<uint64_t> now_ms);

// What a new approval of the macro's definition does to its launch records: they go, so the files it
// launches next are recorded anew; a damaged store is replaced by an empty one under `epoch`.
[[nodiscard]] std::expected<void, LaunchRecordError> forget_launch_approvals(const ApprovalStore& store,
                                                                             std::string_view macro_id,
                                                                             const ConsentEpoch& epoch,
                                                                             std::optional<uint64_t> now_ms);

}  // namespace rararodar
