#pragma once

// The approval an advanced launch leaves in the approval store when the user has approved the run that
// asks for it: the launch is then authorized against that record, and the settings page lists and
// revokes it. The store is enabled under the run's consent for a day when it is absent, renewed when its
// consent is not the run's, and the record of this macro, definition and program holds for an hour.

#include "macro/channel/macro_error_code.h"
#include "macro/trust/approval_matching.h"

#include <cstdint>
#include <expected>
#include <optional>

namespace rararodar {

inline constexpr uint64_t kApprovalConsentLifetimeMs = 86'400'000;
inline constexpr uint64_t kLaunchApprovalLifetimeMs = 3'600'000;

// ApprovalUnavailable when there is no clock, the store cannot be read or written, or its consent cannot
// be taken up (an epoch whose approvals were switched off is spent).
[[nodiscard]] std::expected<void, MacroErrorCode> record_launch_approval(const ApprovalStore& store,
                                                                         const ApprovalQuery& query,
                                                                         std::optional<uint64_t> now_ms);

}  // namespace rararodar
