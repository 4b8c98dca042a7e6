/*
 * Keeps our grabs by id and other clients' combinations in a set, both stored without the
 * no-repeat bit, so requests that differ only in that bit collide.
 */
#include "platform/memory/memory_global_hotkeys.h"

#include <algorithm>

namespace rararodar {

std::expected<void, HotkeyGrabError> MemoryGlobalHotkeys::grab(uint32_t id, uint32_t modifiers, uint32_t virtual_key) {
  ++grab_calls_;
  const Combination combination{modifiers & ~kModNoRepeat, virtual_key};
  const bool held_by_us = std::ranges::any_of(grabbed_, [&](const auto& entry) { return entry.second == combination; });
  // An id already in use is refused too, so a grab never replaces an earlier one.
  if (held_by_us || elsewhere_.contains(combination) || grabbed_.contains(id)) {
    return std::unexpected(HotkeyGrabError::AlreadyGrabbed);
  }
  grabbed_[id] = combination;
  return {};
}

bool MemoryGlobalHotkeys::release(uint32_t id) {
  // A failed release leaves the grab in place.
  if (release_failures_ > 0) {
    --release_failures_;
    return false;
  }
  return grabbed_.erase(id) == 1;
}

void MemoryGlobalHotkeys::hold_elsewhere(uint32_t modifiers, uint32_t virtual_key) {
  elsewhere_.insert(Combination{modifiers & ~kModNoRepeat, virtual_key});
}

}  // namespace rararodar
