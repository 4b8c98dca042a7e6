/*
 * Opens a session for one script run and decides, call by call, whether a frame belongs to it and
 * may proceed. new_host_rpc_session fixes the identity and binding that authorize_host_call
 * compares each frame with, and next_call_id is the only part that authorization changes. A
 * refused call therefore leaves the same id expected, while a repeat of an accepted one is out of
 * sequence.
 */
#include "macro/channel/host_session.h"

#include "common/hex.h"
#include "common/secret_buffer.h"
#include "common/try.h"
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

HostCallAuthorization authorize_host_call(HostRpcSession& session, const HostCallFrame& frame, uint64_t now_ms,
                                          bool cancelled, const HostApiCheck& check) {
  constexpr auto refuse = [](HostCallRefusal refusal) { return std::unexpected(refusal); };
  if (cancelled) return refuse(HostCallRefusal::Cancelled);
  if (frame.schema != kHostRpcSchema) return refuse(HostCallRefusal::OutOfSequence);
  if (frame.launch_id != session.launch_id) return refuse(HostCallRefusal::OutOfSequence);
  if (frame.request_id != session.request_id) return refuse(HostCallRefusal::OutOfSequence);
  if (frame.call_id != session.next_call_id) return refuse(HostCallRefusal::OutOfSequence);
  if (frame.binding != session.binding) return refuse(HostCallRefusal::OutOfSequence);
  // The binding was just found equal to the session's, so this is the host's own deadline. A
  // deadline equal to now_ms has already passed.
  if (frame.binding.deadline_monotonic_ms <= now_ms) return refuse(HostCallRefusal::OutOfSequence);
  if (!verify_host_call_mac(frame, session.secret)) return refuse(HostCallRefusal::MacMismatch);
  if (!validate_host_operation_arguments(frame.operation)) return refuse(HostCallRefusal::ArgumentsRefused);
  for (const std::string_view name : operation_requirements(frame.operation)) {
    // Only names of a Capability must be declared in the binding; others, such as path.join, are
    // left to the run's check, which is asked about both sorts.
    if (capability_from_name(name) && !frame.binding.declared_capabilities.contains(std::string(name))) {
      return refuse(HostCallRefusal::CapabilityMissing);
    }
    RARARODAR_TRY(check(frame.binding, name));
  }
  // Adding one to the largest id would wrap to 0, so that id is refused even though everything
  // else passed.
  if (frame.call_id == std::numeric_limits<uint64_t>::max()) return refuse(HostCallRefusal::OutOfSequence);
  session.next_call_id = frame.call_id + 1;
  return {};
}

std::optional<HostSecret> decode_secret_hex(std::string_view text) {
  // The length is settled before the copy below, which has no bounds check of its own.
  if (!is_hex_digits(text, 64)) return std::nullopt;
  auto bytes = hex_decode(text);
  if (!bytes) return std::nullopt;
  HostSecret secret;
  std::copy(bytes->begin(), bytes->end(), secret.bytes.begin());
  // The decoded bytes are a second copy of the secret, so they are wiped before the buffer is
  // released.
  secure_wipe(bytes->data(), bytes->size());
  const bool all_zero = std::all_of(secret.bytes.begin(), secret.bytes.end(), [](std::byte b) { return b == std::byte{0}; });
  if (all_zero) return std::nullopt;
  return secret;
}

HostCallAuthorization unapproved_run_host_api_check(const HostBinding&, std::string_view name) {
  if (name == "path.join" || name == "env.desktop") return {};
  return std::unexpected(HostCallRefusal::CapabilityMissing);
}

}  // namespace rararodar
