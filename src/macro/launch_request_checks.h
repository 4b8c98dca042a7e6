#pragma once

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

// The records of a process launch that the broker checks before it starts anything.
struct ExecutableIdentity {
  std::string final_path;
  uint64_t volume_serial = 0;  // the file system's device number here
  std::array<std::byte, 16> file_id{};
  std::array<std::byte, 32> sha256{};
};

struct ProcessLimits {
  uint64_t timeout_ms = 0;
  uint64_t stdout_bytes = 0;
  uint64_t stderr_bytes = 0;
  uint64_t memory_bytes = 0;
  uint64_t cpu_time_ms = 0;
};

struct ProcessRequest {
  ExecutableIdentity executable;
  std::vector<std::string> arguments;
  std::string working_directory;
  ProcessLimits limits;
  std::vector<int32_t> allowed_exit_codes;
};

enum class TokenMode { LessPrivilegedAppContainer, CurrentUserNonElevated };
enum class EnvironmentProfile { MinimalAllowlist, CurrentUser };

struct ProcessSecurityPolicy {
  TokenMode token = TokenMode::LessPrivilegedAppContainer;
  EnvironmentProfile environment = EnvironmentProfile::MinimalAllowlist;
  bool stdin_closed = true;
  bool network_denied = true;
  bool elevation_denied = true;
  bool ui_access_denied = true;
  bool job_kill_on_close = true;
  uint32_t active_process_limit = 1;
  uint32_t concurrent_broker_limit = 1;
  bool operator==(const ProcessSecurityPolicy&) const = default;
};

struct BrokerEnvelope {
  uint32_t protocol_version = 0;
  std::string definition_hash;
  std::string request_hash;
  Capability capability = Capability::ProcessExecute;
  LaunchKind launch_kind = LaunchKind::SafePinned;
  std::array<std::byte, 16> consent_epoch{};
  std::array<std::byte, 16> nonce{};
  uint64_t expires_at_monotonic_ms = 0;
  uint64_t execution_deadline_monotonic_ms = 0;
};

struct LaunchRequest {
  ProcessRequest request;
  BrokerEnvelope envelope;
  ProcessSecurityPolicy policy;
};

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
