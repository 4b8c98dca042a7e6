#pragma once

#include "macro/broker_packet.h"
#include "macro/definition_rules.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

// The request, its envelope and its security policy, as the broker receives them.
using LaunchRequest = ExecutionWire;

enum class LaunchRefusal {
  AuthorizationInvalid,       // "macro_authorization_invalid"
  ProcessBoundaryInvalid,     // "macro_process_boundary_invalid"
  ExecutableIdentityInvalid,  // "macro_executable_identity_invalid"
};
std::string_view launch_refusal_code(LaunchRefusal refusal);

// The request digest the envelope carries; computed by the broker protocol.
using RequestDigest = std::function<std::expected<std::string, LaunchRefusal>(LaunchKind, const ProcessRequest&)>;

// Absolute, no NUL, no "." or ".." component.
bool is_plain_absolute_path(std::string_view path);

// Shape and limits of a launch request; never repairs it.
[[nodiscard]] std::expected<void, LaunchRefusal> check_process_request(const ProcessRequest& request);

ProcessSecurityPolicy security_policy_of(LaunchKind kind);

// Envelope, deadlines, digests and policy, with `now_ms` and `received_ms` on the tick clock.
[[nodiscard]] std::expected<LaunchRequest, LaunchRefusal> verify_launch_request(const LaunchRequest& launch, uint64_t received_ms,
                                                                  uint64_t now_ms, const RequestDigest& digest);

}  // namespace rararodar
