#include "app/instance_claim.h"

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

}  // namespace rararodar
