#pragma once

#include "macro/channel/broker_packet.h"
#include "macro/channel/macro_error_code.h"
#include "platform/peer_identity.h"

#include <expected>

namespace rararodar {

// Whether a process request lies within what a broker run accepts: the executable's identity first
// (ExecutableIdentityInvalid), then arguments, working folder, limits and exit codes (ProcessBoundaryInvalid).
[[nodiscard]] std::expected<void, MacroErrorCode> check_process_request(const ProcessRequest& request);

// The identity of a process as the broker exchange carries it: the image content digest as text, and no
// path digest (that one is checked only when the channel connects).
[[nodiscard]] PeerIdentity wire_peer_identity(const ProcessIdentity& identity);

}  // namespace rararodar
