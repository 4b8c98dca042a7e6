#include "macro/channel/host_session.h"

#include "common/hex.h"
#include "common/secret_buffer.h"
#include "macro/channel/wire_names.h"

#include <algorithm>
#include <limits>

namespace rararodar {

std::optional<HostRpcSession> new_host_rpc_session(const HostSecret& secret, std::string launch_id,
                                                   uint64_t request_id, HostBinding binding) {
  if (!is_hex_digits(launch_id, 64) || request_id == 0) return std::nullopt;
  HostRpcSession session;
  session.launch_id = std::move(launch_id);
  session.secret = secret;
  session.request_id = request_id;
  session.binding = std::move(binding);
  return session;
}

uint8_t authorize_host_call(HostRpcSession& session, const HostCallFrame& frame, uint64_t now_ms, bool cancelled,
                            const HostApiCheck& check) {
  constexpr auto verdict = [](HostCallVerdict v) { return static_cast<uint8_t>(v); };
  if (cancelled) return verdict(HostCallVerdict::Cancelled);
  if (frame.schema != kHostRpcSchema) return verdict(HostCallVerdict::OutOfSequence);
  if (frame.launch_id != session.launch_id) return verdict(HostCallVerdict::OutOfSequence);
  if (frame.request_id != session.request_id) return verdict(HostCallVerdict::OutOfSequence);
  if (frame.call_id != session.next_call_id) return verdict(HostCallVerdict::OutOfSequence);
  if (frame.binding != session.binding) return verdict(HostCallVerdict::OutOfSequence);
  if (frame.binding.deadline_monotonic_ms <= now_ms) return verdict(HostCallVerdict::OutOfSequence);
  if (const uint8_t mac = verify_host_call_mac(frame, session.secret); mac != kFrameAccepted) return mac;
  if (validate_host_operation_arguments(frame.operation) != 255) return verdict(HostCallVerdict::ArgumentsRefused);
  for (const std::string_view name : operation_requirements(frame.operation)) {
    if (capability_from_name(name) && !frame.binding.declared_capabilities.contains(std::string(name))) {
      return verdict(HostCallVerdict::CapabilityMissing);
    }
    if (const uint8_t answer = check(frame.binding, name); answer != 255) return answer;
  }
  if (frame.call_id == std::numeric_limits<uint64_t>::max()) return verdict(HostCallVerdict::OutOfSequence);
  session.next_call_id = frame.call_id + 1;
  return verdict(HostCallVerdict::Accepted);
}

std::optional<HostSecret> decode_secret_hex(std::string_view text) {
  if (!is_hex_digits(text, 64)) return std::nullopt;
  auto bytes = hex_decode(text);
  if (!bytes) return std::nullopt;
  HostSecret secret;
  std::copy(bytes->begin(), bytes->end(), secret.bytes.begin());
  secure_wipe(bytes->data(), bytes->size());
  const bool all_zero = std::all_of(secret.bytes.begin(), secret.bytes.end(), [](std::byte b) { return b == std::byte{0}; });
  if (all_zero) return std::nullopt;
  return secret;
}

uint8_t unapproved_run_host_api_check(const HostBinding&, std::string_view name) {
  return name == "path.join" || name == "env.desktop" ? 255 : 3;
}

}  // namespace rararodar
