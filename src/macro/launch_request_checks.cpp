#include "macro/launch_request_checks.h"

#include <algorithm>
#include <filesystem>

namespace rararodar {
namespace {

std::unexpected<LaunchRefusal> refuse(LaunchRefusal refusal) { return std::unexpected(refusal); }

template <size_t N>
bool all_zero(const std::array<std::byte, N>& bytes) {
  return std::ranges::all_of(bytes, [](std::byte b) { return b == std::byte{0}; });
}

bool is_lower_hex_digest(std::string_view text) {
  return text.size() == 71 && text.starts_with("sha256:") &&
         std::ranges::all_of(text.substr(7), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

std::string_view launch_refusal_code(LaunchRefusal refusal) {
  switch (refusal) {
    case LaunchRefusal::AuthorizationInvalid: return "macro_authorization_invalid";
    case LaunchRefusal::ProcessBoundaryInvalid: return "macro_process_boundary_invalid";
    case LaunchRefusal::ExecutableIdentityInvalid: return "macro_executable_identity_invalid";
  }
  return "macro_authorization_invalid";
}

bool is_plain_absolute_path(std::string_view path) {
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos) return false;
  std::filesystem::path parsed{std::string(path)};
  return std::ranges::none_of(parsed, [](const std::filesystem::path& part) { return part == "." || part == ".."; });
}

std::expected<void, LaunchRefusal> check_process_request(const ProcessRequest& request) {
  const auto& executable = request.executable;
  if (!is_plain_absolute_path(executable.final_path) || executable.final_path.back() == '/' ||
      executable.volume_serial == 0 || all_zero(executable.file_id) || all_zero(executable.sha256)) {
    return refuse(LaunchRefusal::ExecutableIdentityInvalid);
  }
  size_t total = 0;
  for (const auto& argument : request.arguments) {
    if (argument.find('\0') != std::string::npos || argument.size() > 32'768) {
      return refuse(LaunchRefusal::ProcessBoundaryInvalid);
    }
    total += argument.size();
  }
  if (request.arguments.size() > 64 || total > 262'144) return refuse(LaunchRefusal::ProcessBoundaryInvalid);
  if (!is_plain_absolute_path(request.working_directory)) return refuse(LaunchRefusal::ProcessBoundaryInvalid);
  const auto& limits = request.limits;
  if (limits.timeout_ms < 1000 || limits.timeout_ms > 30'000 || limits.stdout_bytes > 262'144 ||
      limits.stderr_bytes > 262'144 || limits.memory_bytes == 0 || limits.cpu_time_ms == 0 ||
      limits.cpu_time_ms > limits.timeout_ms) {
    return refuse(LaunchRefusal::ProcessBoundaryInvalid);
  }
  if (request.allowed_exit_codes.empty() || request.allowed_exit_codes.size() > 64) {
    return refuse(LaunchRefusal::ProcessBoundaryInvalid);
  }
  return {};
}

ProcessSecurityPolicy security_policy_of(LaunchKind kind) {
  ProcessSecurityPolicy policy{.token = TokenMode::LessPrivilegedAppContainer,
                               .environment = EnvironmentProfile::MinimalAllowlist,
                               .stdin_closed = true,
                               .network_denied = true,
                               .elevation_denied = true,
                               .ui_access_denied = true,
                               .job_kill_on_close = true,
                               .active_process_limit = 1,
                               .concurrent_broker_limit = 1};
  if (kind == LaunchKind::SafePinned) return policy;
  policy.token = TokenMode::CurrentUserNonElevated;
  policy.environment = EnvironmentProfile::CurrentUser;
  policy.network_denied = false;
  policy.active_process_limit = 32;
  return policy;
}

std::expected<LaunchRequest, LaunchRefusal> verify_launch_request(const LaunchRequest& launch, uint64_t received_ms,
                                                                  uint64_t now_ms, const RequestDigest& digest) {
  const auto& envelope = launch.envelope;
  const auto bad = refuse(LaunchRefusal::AuthorizationInvalid);
  if (envelope.expires_at_monotonic_ms <= now_ms) return bad;
  uint64_t timeout = launch.request.limits.timeout_ms;
  if (timeout > UINT64_MAX - received_ms) return bad;
  uint64_t deadline = std::min(received_ms + timeout, envelope.expires_at_monotonic_ms);
  if (deadline <= received_ms || envelope.execution_deadline_monotonic_ms != deadline) return bad;
  if (auto shape = check_process_request(launch.request); !shape) return std::unexpected(shape.error());
  if (envelope.protocol_version != 1 || envelope.capability != runtime_capability_of(envelope.launch_kind) ||
      !is_lower_hex_digest(envelope.definition_hash) || all_zero(envelope.consent_epoch) || all_zero(envelope.nonce) ||
      envelope.expires_at_monotonic_ms < deadline) {
    return bad;
  }
  auto expected_hash = digest(envelope.launch_kind, launch.request);
  if (!expected_hash) return std::unexpected(expected_hash.error());
  if (*expected_hash != envelope.request_hash) return bad;
  if (launch.security != security_policy_of(envelope.launch_kind)) return bad;
  return launch;
}

}  // namespace rararodar
