#pragma once

// Pasting into the window that had the focus before ours came up. The target is recorded when the main
// window is brought up by a hotkey, taken by one paste attempt and no longer trusted after 30 s. A window
// id alone is not trusted where its owner is known: the owning process id and its start time must still
// be the recorded ones. A window that names no owner is known by its id while it exists.

#include "common/clock.h"
#include "common/named_mutex.h"

#include <cstdint>
#include <optional>

namespace rararodar {

inline constexpr std::uint64_t PASTE_TARGET_LIFETIME_MS = 30'000;

struct DesktopWindow {
  std::uint64_t window = 0;
  std::int32_t process_id = 0;  // 0: the window names no owner
  std::uint64_t process_start = 0;  // in clock ticks since boot, from the process's stat

  friend bool operator==(const DesktopWindow&, const DesktopWindow&) = default;
};

// What the paste needs of the desktop.
class PasteDesktop {
 public:
  virtual ~PasteDesktop() = default;
  // The window that has the focus now, with its owner when it names one; nothing when there is none.
  virtual std::optional<DesktopWindow> active_window() = 0;
  // The same window id with its owner as they are now; nothing when the window is gone.
  virtual std::optional<DesktopWindow> describe_window(std::uint64_t window) = 0;
  // Asks the window manager to raise and focus the window; true when it has the focus afterwards.
  virtual bool activate(std::uint64_t window) = 0;
  // Presses and releases Ctrl+V.
  virtual bool send_paste_keys() = 0;
};

struct PendingPasteTarget {
  DesktopWindow window;
  std::uint64_t armed_at_ms = 0;
};

// The slot behind its own lock: at most one target.
using PasteTargetSlot = NamedMutex<std::optional<PendingPasteTarget>>;

enum class PasteOutcome : std::uint8_t {
  Pasted,
  NoTarget,
  Expired,
  TargetChanged,
  PlatformFailed,
};

// Records the window that has the focus now (replacing an earlier target); false when there is none. A
// window of `own_process_id` (the program's own, when given) is never a target: the earlier one is kept,
// since a hotkey pressed over our own window still means to paste where the user was before.
bool arm_paste_target(PasteTargetSlot& slot, PasteDesktop& desktop, const Clock& clock,
                      std::int32_t own_process_id = 0);

// One attempt: takes the target out of the slot, checks it, brings it to the front and sends the keys.
// The content's kinds are not needed: every kind is pasted with the same keystroke.
PasteOutcome paste_to_target(PasteTargetSlot& slot, PasteDesktop& desktop, const Clock& clock);

}  // namespace rararodar
