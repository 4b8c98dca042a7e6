#pragma once

// The single-instance claim: the first process owns the resident endpoint, a second one hands it a
// "show" request and ends with success.

#include <expected>
#include <filesystem>
#include <memory>
#include <string_view>

#include "app/startup_failure.h"

namespace rararodar {

enum class InstanceClaimOutcome { claimed, forwarded_to_running_instance };

class InstanceClaim {
 public:
  virtual ~InstanceClaim() = default;
  [[nodiscard]] virtual std::expected<InstanceClaimOutcome, StartupFailure> claim(
      const std::filesystem::path& resident_folder, std::string_view profile) = 0;
};

// Stands in until the resident endpoint exists: every process claims, so two may run at once.
std::unique_ptr<InstanceClaim> unguarded_instance_claim();

}  // namespace rararodar
