#include "app/startup/instance_claim.h"

#include "app/startup/start_refusal.h"

namespace rararodar {

namespace {

class UnguardedInstanceClaim final : public InstanceClaim {
 public:
  std::expected<InstanceClaimOutcome, StartupFailure> claim(const std::filesystem::path&, std::string_view) override {
    return InstanceClaimOutcome::claimed;
  }
};

}  // namespace

std::unique_ptr<InstanceClaim> unguarded_instance_claim() { return std::make_unique<UnguardedInstanceClaim>(); }

std::expected<InstanceClaimOutcome, StartupFailure> ResidentInstanceClaim::claim(
    const std::filesystem::path& resident_folder, std::string_view profile) {
  ResidentClaim claimed = claim_resident_instance(resident_folder, profile, std::move(commands_));
  switch (claimed.kind) {
    case ResidentClaimKind::Owned:
      instance_ = std::move(claimed.instance);
      return InstanceClaimOutcome::claimed;
    case ResidentClaimKind::Forwarded:
      return InstanceClaimOutcome::forwarded_to_running_instance;
    case ResidentClaimKind::Failed:
      break;
  }
  // A start from the menu or the session has no terminal: whatever holds the claim is said in a window.
  if (claimed.running_copy || claimed.failure.empty() || claimed.failure == kUnreachedOwnerFailure) {
    StartRefusalText text =
        claimed.running_copy ? running_copy_refusal_text(*claimed.running_copy) : unreached_owner_refusal_text();
    return std::unexpected(StartupFailure{claimed.failure_code, std::move(text.english), std::move(text.japanese)});
  }
  return std::unexpected(StartupFailure{claimed.failure_code, std::move(claimed.failure), {}});
}

}  // namespace rararodar
