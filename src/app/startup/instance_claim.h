#pragma once

// The single-instance claim: the first process owns the resident endpoint, a second one hands it a
// "show" request and ends with success.

#include <expected>
#include <filesystem>
#include <memory>
#include <string_view>

#include "app/startup/startup_failure.h"
#include "resident/resident_command.h"
#include "resident/single_instance.h"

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

// The real claim: the first process owns the resident endpoint and keeps it until shutdown; a later one
// forwards a "show" through it to `commands`' owner and ends.
class ResidentInstanceClaim final : public InstanceClaim {
 public:
  explicit ResidentInstanceClaim(ResidentCommandSender commands) : commands_(std::move(commands)) {}
  [[nodiscard]] std::expected<InstanceClaimOutcome, StartupFailure> claim(
      const std::filesystem::path& resident_folder, std::string_view profile) override;
  // Called once: the channel's sender goes to the endpoint's server. The owned instance, once; empty unless the claim owned it.
  std::unique_ptr<ResidentInstance> take_instance() { return std::move(instance_); }

 private:
  ResidentCommandSender commands_;
  std::unique_ptr<ResidentInstance> instance_;
};

}  // namespace rararodar
