#pragma once

// System-wide key combinations that reach this program whatever window has the focus.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>

namespace rararodar {

// Modifier flags of a key combination.
inline constexpr uint32_t kModAlt = 0x0001;
inline constexpr uint32_t kModControl = 0x0002;
inline constexpr uint32_t kModShift = 0x0004;
// Always set: holding a combination down counts as one press.
inline constexpr uint32_t kModNoRepeat = 0x4000;

enum class HotkeyGrabError : uint8_t {
  AlreadyGrabbed,  // another client, or another id of ours, holds the combination
  Failed,          // the key is unknown to the keyboard, or the server refused for another reason
};

// Grabs combinations under ids chosen by the caller. Used only on the thread that owns the grabs.
class GlobalHotkeys {
 public:
  virtual ~GlobalHotkeys() = default;
  // `virtual_key` is a key code of the hotkey key table (letters and digits are their ASCII codes).
  [[nodiscard]] virtual std::expected<void, HotkeyGrabError> grab(uint32_t id, uint32_t modifiers, uint32_t virtual_key) = 0;
  // False when the id held nothing or the server refused.
  virtual bool release(uint32_t id) = 0;
};

// Grabs that can be let go for a while and taken back.
class SuspendableHotkeys : public GlobalHotkeys {
 public:
  // While suspended every combination is let go, so its presses reach the focused window (a hotkey field that
  // records them); grab still refuses what another client holds, and release forgets the id. Resuming grabs
  // what is held now again; false when a combination could not be taken back.
  virtual void suspend() = 0;
  virtual bool resume() = 0;
};

// Which modifiers are physically down, left or right key alike, by modifier index (Ctrl, Shift, Alt).
using ModifierKeysDown = std::array<bool, 3>;

// Reads the keyboard state as it is now, without any event; nothing when the keyboard cannot be read.
class ModifierKeyState {
 public:
  virtual ~ModifierKeyState() = default;
  virtual std::optional<ModifierKeysDown> read() = 0;
};

}  // namespace rararodar
