#pragma once

#include "macro/channel/rpc_frame.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace rararodar {

// The host side of one script run: the next call id it will accept and the key the calls are signed with.
// The binding is the host's own copy from the bootstrap: a call whose binding differs in anything (declared
// capabilities, deadline, hashes) does not belong to the run, whatever its MAC.
struct HostRpcSession {
  std::string launch_id;
  HostSecret secret;
  uint64_t request_id = 0;
  uint64_t next_call_id = 1;
  HostBinding binding;
};

// Why `authorize_host_call` refused a call.
enum class HostCallRefusal : uint8_t {
  ArgumentsRefused = 0,
  MacMismatch = 1,  // also a run's own check saying the binding is not its run's
  OutOfSequence = 2,  // schema, launch, request, call id, deadline, or a call id that cannot be followed
  CapabilityMissing = 3,
  Cancelled = 4,
};
using HostCallAuthorization = std::expected<void, HostCallRefusal>;

// The run's own check of each required name against the frame's binding; its refusal is the call's.
using HostApiCheck = std::function<HostCallAuthorization(const HostBinding& binding, std::string_view name)>;

[[nodiscard]] std::optional<HostRpcSession> new_host_rpc_session(const HostSecret& secret, std::string launch_id,
                                                                 uint64_t request_id, HostBinding binding);

// Cheap identity and sequence tests first, the MAC before any look at the operation; the session moves on
// only when every step passed.
[[nodiscard]] HostCallAuthorization authorize_host_call(HostRpcSession& session, const HostCallFrame& frame,
                                                        uint64_t now_ms, bool cancelled, const HostApiCheck& check);

// 64 hex digits of either case to the 32-byte secret; all zero is refused.
[[nodiscard]] std::optional<HostSecret> decode_secret_hex(std::string_view text);

// The check of a run whose binding carries the all-zero consent epoch: path joining and the desktop folder only.
[[nodiscard]] HostCallAuthorization unapproved_run_host_api_check(const HostBinding& binding, std::string_view name);

}  // namespace rararodar
