#include "macro/definitions/launch_request_checks.h"

#include "common/try.h"
#include "macro/channel/broker_digest.h"
#include "macro/channel/process_request_bounds.h"

#include <algorithm>

namespace rararodar {
namespace {

template <size_t N>
bool all_zero(const std::array<std::byte, N>& bytes) {
  return std::ranges::all_of(bytes, [](std::byte b) { return b == std::byte{0}; });
}

bool is_lower_hex_digest(std::string_view text) {
  return text.size() == 71 && text.starts_with("sha256:") &&
         std::ranges::all_of(text.substr(7), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

std::expected<ExecutionWire, MacroErrorCode> verify_launch_request(const ExecutionWire& launch, uint64_t received_ms,
                                                                   uint64_t now_ms) {
  const auto& envelope = launch.envelope;
  const auto bad = std::unexpected(MacroErrorCode::AuthorizationInvalid);
  if (envelope.expires_at_monotonic_ms <= now_ms) return bad;
  uint64_t timeout = launch.request.limits.timeout_ms;
  if (timeout > UINT64_MAX - received_ms) return bad;
  uint64_t deadline = std::min(received_ms + timeout, envelope.expires_at_monotonic_ms);
  if (deadline <= received_ms || envelope.execution_deadline_monotonic_ms != deadline) return bad;
  RARARODAR_TRY(check_process_request(launch.request));
  if (envelope.protocol_version != 1 || envelope.capability != capability_of(envelope.launch_kind) ||
      !is_lower_hex_digest(envelope.definition_hash) || all_zero(envelope.consent_epoch) || all_zero(envelope.nonce) ||
      envelope.expires_at_monotonic_ms < deadline) {
    return bad;
  }
  auto expected_hash = RARARODAR_TRY(canonical_request_digest(envelope.launch_kind, launch.request));
  if (expected_hash != envelope.request_hash) return bad;
  if (launch.security != security_policy_for(envelope.launch_kind)) return bad;
  return launch;
}

}  // namespace rararodar
