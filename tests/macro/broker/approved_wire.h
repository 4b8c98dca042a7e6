#pragma once

#include "common/clock.h"
#include "macro/channel/broker_digest.h"
#include "macro/broker/brokered_run.h"

#include <string>
#include <vector>

namespace rararodar::test {

// A launch as the approval side would hand it over: valid envelope, the kind's policy, a window from now.
inline ExecutionWire approved_wire(LaunchKind kind, const std::string& program, std::vector<std::string> arguments,
                                   uint64_t window_ms = 20'000) {
  ExecutionWire wire;
  wire.request.executable = executable_identity_of(*identify_executable_path(program));
  wire.request.arguments = std::move(arguments);
  wire.request.working_directory = "/usr";
  wire.request.limits = {10'000, 65'536, 1024, 512ull << 20, 5'000};
  wire.request.allowed_exit_codes = {0};
  wire.envelope.definition_hash = "sha256:" + std::string(64, 'a');
  wire.envelope.request_hash = *canonical_request_digest(kind, wire.request);
  wire.envelope.capability = capability_of(kind);
  wire.envelope.launch_kind = kind;
  wire.envelope.consent_epoch[0] = std::byte{1};
  wire.envelope.nonce[0] = std::byte{2};
  wire.envelope.expires_at_monotonic_ms = tick_count_now_ms() + window_ms;
  wire.security = security_policy_for(kind);
  return wire;
}

}  // namespace rararodar::test
