#include "app/macro_settings/approval_list.h"

#include <chrono>
#include <cstdio>

namespace rararodar {

std::string approval_expiry_text(int64_t expires_at_ms) {
  using namespace std::chrono;
  // 0001-01-01T00:00:00+00:00 and the first instant of the year 10000.
  constexpr int64_t kFirstMs = -62135596800000;
  constexpr int64_t kEndMs = 253402300800000;
  if (expires_at_ms < kFirstMs || expires_at_ms >= kEndMs) return "invalid expiry";
  sys_time<milliseconds> instant{milliseconds(expires_at_ms)};
  auto day = floor<days>(instant);
  year_month_day date{day};
  hh_mm_ss<milliseconds> time{instant - day};
  char text[40];
  int length = std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year()),
                             static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                             static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                             static_cast<int>(time.seconds().count()));
  std::string result(text, static_cast<size_t>(length));
  if (time.subseconds().count() != 0) {
    std::snprintf(text, sizeof text, ".%03d", static_cast<int>(time.subseconds().count()));
    result += text;
  }
  return result + "+00:00";
}

MacroApprovalRow approval_row_of(const ApprovalListing& listing) {
  std::string_view hash = listing.definition_hash;
  if (hash.starts_with("sha256:")) hash.remove_prefix(7);
  return MacroApprovalRow{listing.macro_id + "-" + listing.capability + "-" + listing.launch_kind,
                          listing.capability,
                          std::string(hash.substr(0, 12)),
                          approval_expiry_text(listing.expires_at_ms),
                          listing.launch_kind,
                          listing.macro_id};
}

void show_approvals(MacroPage& page,
                    const std::expected<std::vector<ApprovalListing>, ApprovalStoreUnavailable>& listing) {
  if (!listing) {
    page.set_approvals_available(false);
    page.set_approval_rows({});
    page.set_approvals_status_text(std::string(kApprovalsUnavailableText));
  } else {
    std::vector<MacroApprovalRow> rows;
    rows.reserve(listing->size());
    for (const ApprovalListing& entry : *listing) rows.push_back(approval_row_of(entry));
    page.set_approval_rows(std::move(rows));
    page.set_approvals_available(true);
    page.set_approvals_status_text(listing->empty()
                                       ? std::string(kNoApprovalsText)
                                       : std::to_string(listing->size()) + " active definition approval(s).");
  }
  annotate_macro_approvals(page);
}

void refresh_approvals(MacroPage& page, MacroApprovalAdmin& approvals) { show_approvals(page, approvals.list()); }

void annotate_macro_approvals(MacroPage& page) {
  auto rows = page.get_macro_rows();
  if (rows.empty()) return;
  const auto approvals = page.get_approval_rows();
  const bool available = page.get_approvals_available();
  for (MacroDefinitionRow& row : rows) {
    if (!available) {
      row.approval = "個別承認: 未確認または読込不可";
      continue;
    }
    size_t count = 0;
    for (const MacroApprovalRow& approval : approvals) count += approval.macro_id == row.id ? 1 : 0;
    row.approval = "前回確認時の個別承認記録: " + std::to_string(count) + "件（実行時に再検証）";
  }
  page.set_macro_rows(std::move(rows));
}

}  // namespace rararodar
