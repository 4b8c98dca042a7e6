/*
 * Lists and revokes macro approvals directly from two files, the approval store and the definition
 * grants. Every call loads what it needs afresh, so nothing is cached between calls. A missing
 * approval store counts as one with no records, while any other load error fails the call.
 * Revoking works through the approval store first and the grants second.
 */
#include "app/macro_settings/stored_approvals.h"

#include "common/text_trim.h"

#include <algorithm>

namespace rararodar {
namespace {

class StoredMacroApprovals final : public MacroApprovalAdmin {
 public:
  StoredMacroApprovals(ApprovalStore store, DefinitionGrantsFile grants, std::function<uint64_t()> now_ms)
      : store_(std::move(store)), grants_(std::move(grants)), now_ms_(std::move(now_ms)) {}

  std::expected<std::vector<ApprovalListing>, ApprovalStoreUnavailable> list() override {
    std::vector<ApprovalListing> listing;
    const uint64_t now = now_ms_();
    auto loaded = load_approval_store(store_, now);
    // Any error but NotFound fails the whole listing, so a caller does not take a partial list for
    // the full one.
    if (!loaded && loaded.error() != ApprovalStoreError::NotFound) return std::unexpected(ApprovalStoreUnavailable{});
    if (loaded) {
      for (const ApprovalRecord& record : loaded->payload.approvals) {
        // The expiry instant itself counts as expired: at now 1000, a record expiring at 1000 is
        // skipped and one at 1001 is listed.
        if (record.expires_at_ms <= now) continue;
        // The clamp comes before the cast because an unsigned value above INT64_MAX would turn
        // negative and look long expired.
        listing.push_back({record.macro_id, record.definition_hash, record.capability, record.launch_kind,
                           static_cast<int64_t>(std::min<uint64_t>(record.expires_at_ms, INT64_MAX))});
      }
    }
    auto grants = load_definition_grants(grants_);
    if (!grants) return std::unexpected(ApprovalStoreUnavailable{});
    for (const DefinitionGrant& grant : *grants) {
      listing.push_back({grant.macro_id, grant.definition_hash, "JavaScriptDefinition", "Persistent",
                         kPersistentGrantExpiryMs});
    }
    return listing;
  }

  bool revoke_definition(std::string_view macro_id) override {
    std::string id(trim_unicode_whitespace(macro_id));
    return revoke_where([&](std::string_view owner) { return owner == id; });
  }

  bool revoke_all() override {
    return revoke_where([](std::string_view) { return true; });
  }

 private:
  // True also when nothing matched. A false from the grants half does not put back approvals
  // already removed.
  template <typename Match>
  bool revoke_where(Match match) {
    auto loaded = load_approval_store(store_, now_ms_());
    if (!loaded && loaded.error() != ApprovalStoreError::NotFound) return false;
    if (loaded) {
      ApprovalPayload payload = loaded->payload;
      auto removed = std::erase_if(payload.approvals, [&](const ApprovalRecord& r) { return match(r.macro_id); });
      // With nothing removed, the file is not rewritten and its revision stays.
      if (removed > 0) {
        ++payload.revision;
        if (!save_approval_payload(store_, loaded->base_digest, payload)) return false;
      }
    }
    auto grants = load_definition_grants(grants_);
    if (!grants) return false;
    auto removed = std::erase_if(*grants, [&](const DefinitionGrant& g) { return match(g.macro_id); });
    return removed == 0 || save_definition_grants(grants_, std::move(*grants)).has_value();
  }

  ApprovalStore store_;
  DefinitionGrantsFile grants_;
  std::function<uint64_t()> now_ms_;
};

}  // namespace

std::shared_ptr<MacroApprovalAdmin> stored_macro_approvals(ApprovalStore store, DefinitionGrantsFile grants,
                                                           std::function<uint64_t()> now_ms) {
  return std::make_shared<StoredMacroApprovals>(std::move(store), std::move(grants), std::move(now_ms));
}

}  // namespace rararodar
