#pragma once

// The question a macro fetch to a listed destination that asks puts to the user, through the program's macro
// message window, before anything is resolved or sent.

#include "macro/channel/host_operation.h"
#include "macro/host/macro_interaction.h"
#include "macro/network_policy/network_destination_policy.h"
#include "platform/local_socket.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace rararodar {

// OK/Cancel text naming the method and the destination's scheme, host, port and path.
[[nodiscard]] MessagePayload fetch_confirmation_message(const MacroFetchTarget& target, std::string_view method);

// True only when the user chose OK for this one request. Cancel, a closed window or slot, another message
// already waiting, a set cancel flag or a passed deadline (0 is none) all refuse.
class MessageSlotFetchConfirmation {
 public:
  explicit MessageSlotFetchConfirmation(std::shared_ptr<MacroMessageSlot> slot) : slot_(std::move(slot)) {}
  [[nodiscard]] bool operator()(std::string_view url, const CancelFlagByte& cancel, uint64_t deadline_tick_ms) const;

 private:
  std::shared_ptr<MacroMessageSlot> slot_;
};

}  // namespace rararodar
