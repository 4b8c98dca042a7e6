/*
 * Remembers the focused window in a locked slot and later pastes into it once. arm_paste_target()
 * fills, keeps or clears the slot; paste_to_target() empties it before checking age and identity,
 * so a target that fails a check or a desktop call is used up.
 */
#include "platform/paste_target.h"

#include <utility>

namespace rararodar {

bool arm_paste_target(PasteTargetSlot& slot, PasteDesktop& desktop, const Clock& clock,
                      std::int32_t own_process_id) {
  auto window = desktop.active_window();
  auto target = slot.lock_ignoring_poison();
  // An own id of 0 turns this check off, so a window that names no owner is not taken for ours.
  if (window && own_process_id != 0 && window->process_id == own_process_id) return target->has_value();
  if (!window) {
    target->reset();
    return false;
  }
  *target = PendingPasteTarget{*window, clock.now_ms()};
  return true;
}

PasteOutcome paste_to_target(PasteTargetSlot& slot, PasteDesktop& desktop, const Clock& clock) {
  std::optional<PendingPasteTarget> pending;
  {
    // A broken lock means the target cannot be trusted: no attempt.
    auto target = slot.try_lock_tolerant();
    if (!target) return PasteOutcome::NoTarget;
    pending = std::exchange(**target, std::nullopt);
  }
  if (!pending) return PasteOutcome::NoTarget;
  const auto now = clock.now_ms();
  // The first test keeps the unsigned subtraction from wrapping when the clock reads earlier; an
  // age of exactly 30000 ms still passes.
  if (now < pending->armed_at_ms || now - pending->armed_at_ms > PASTE_TARGET_LIFETIME_MS) {
    return PasteOutcome::Expired;
  }
  auto current = desktop.describe_window(pending->window.window);
  if (!current || *current != pending->window) return PasteOutcome::TargetChanged;
  if (!desktop.activate(pending->window.window)) return PasteOutcome::PlatformFailed;
  if (!desktop.send_paste_keys()) return PasteOutcome::PlatformFailed;
  return PasteOutcome::Pasted;
}

}  // namespace rararodar
