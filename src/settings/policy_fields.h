#pragma once

#include "common/json.h"

#include <optional>
#include <string>

namespace rararodar {

// One element of "ApprovedCommandPolicies" as a row of the macro settings page.
struct CommandPolicyFields {
  std::string executable;
  std::string name;
  bool skip_confirmation = false;

  friend bool operator==(const CommandPolicyFields&, const CommandPolicyFields&) = default;
};

// One element of "ApprovedNetworkPolicies" as a row of the macro settings page.
struct NetworkPolicyFields {
  std::string allowed_methods;
  std::string name;
  std::string url_pattern;
  bool skip_confirmation = false;  // an entry that does not say otherwise asks

  friend bool operator==(const NetworkPolicyFields&, const NetworkPolicyFields&) = default;
};

// Nothing when the element is not an object; never fails otherwise (odd values read as their defaults).
std::optional<CommandPolicyFields> command_policy_fields(const nlohmann::json& element);
std::optional<NetworkPolicyFields> network_policy_fields(const nlohmann::json& element);

}  // namespace rararodar
