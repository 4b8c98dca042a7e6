#pragma once

#include "ui/macro_page.h"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

// The advanced-macro approvals list of the settings page: what the trust stores hold, as rows, and the
// revocations the page asks for.

struct ApprovalListing {
  std::string macro_id;
  std::string definition_hash;
  std::string capability;
  std::string launch_kind;
  int64_t expires_at_ms = 0;  // Unix ms
};

struct ApprovalStoreUnavailable {};

// Lists and revokes what the user approved. Revocations return false when nothing could be recorded.
class MacroApprovalAdmin {
 public:
  virtual ~MacroApprovalAdmin() = default;
  [[nodiscard]] virtual std::expected<std::vector<ApprovalListing>, ApprovalStoreUnavailable> list() = 0;
  [[nodiscard]] virtual bool revoke_definition(std::string_view macro_id) = 0;
  [[nodiscard]] virtual bool revoke_all() = 0;
};

inline constexpr std::string_view kApprovalsUnavailableText =
    "Approvals are unavailable or invalid. Management is fail-closed.";
inline constexpr std::string_view kNoApprovalsText = "No active definition approvals.";
inline constexpr std::string_view kDefinitionRevokedText =
    "All scopes for the definition were revoked. Stop was requested for owned active requests; already launched "
    "external apps may continue.";
inline constexpr std::string_view kDefinitionNotRevokedText =
    "Definition approval could not be revoked. No success was recorded.";
inline constexpr std::string_view kAllRevokedText =
    "All definition approvals revoked. Global consent remains unchanged.";
inline constexpr std::string_view kAllNotRevokedText =
    "Definition approvals could not be revoked. No success was recorded.";
inline constexpr std::string_view kEmergencyStopText =
    "Emergency stop requested for owned active requests. Already launched external apps may continue. Consent and "
    "stored approvals were not changed.";

// RFC 3339 in UTC ("2026-05-01T12:00:00Z", with ".mmm" when the milliseconds are not zero); "invalid
// expiry" outside the years 0001 to 9999.
std::string approval_expiry_text(int64_t expires_at_ms);

MacroApprovalRow approval_row_of(const ApprovalListing& listing);

// Rebuilds `approval_rows`, `approvals_available` and `approvals_status_text`, then the approval column of
// the macro rows.
void show_approvals(MacroPage& page,
                    const std::expected<std::vector<ApprovalListing>, ApprovalStoreUnavailable>& listing);
void refresh_approvals(MacroPage& page, MacroApprovalAdmin& approvals);
void annotate_macro_approvals(MacroPage& page);

}  // namespace rararodar
