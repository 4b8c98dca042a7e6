#pragma once

#include "macro/channel/broker_packet.h"
#include "macro/channel/macro_error_code.h"

#include <cstdint>
#include <expected>

namespace rararodar {

// The broker's check of a launch before it starts anything: deadlines on the tick clock (`received_ms` is
// when it announced itself ready), the request's bounds, the envelope, the request digest and the launch
// kind's security policy. AuthorizationInvalid unless a rule names its own code.
[[nodiscard]] std::expected<ExecutionWire, MacroErrorCode> verify_launch_request(const ExecutionWire& launch,
                                                                                 uint64_t received_ms,
                                                                                 uint64_t now_ms);

}  // namespace rararodar
