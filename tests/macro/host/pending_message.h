#pragma once

#include "macro/host/macro_interaction.h"

#include <chrono>
#include <optional>
#include <thread>

namespace rararodar::test {

// The message a macro posted, once it is there (by default up to two seconds).
inline std::optional<PendingMacroMessage> wait_for_pending(const MacroMessageSlot& slot, int limit_ms = 2000) {
  for (int i = 0; i < limit_ms; ++i) {
    if (auto pending = slot.pending()) return pending;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return std::nullopt;
}

}  // namespace rararodar::test
