#pragma once

// The modifier keys read with a keymap query on a connection of its own, so the polling thread shares no
// connection with the hotkey thread.

#include "platform/global_hotkeys.h"

#include <xcb/xcb.h>

#include <expected>
#include <memory>
#include <string>
#include <vector>

namespace rararodar {

class X11ModifierKeyState final : public ModifierKeyState {
 public:
  // Connects to `display_name`, or to $DISPLAY when it is empty; nothing when the display cannot be reached.
  static std::unique_ptr<X11ModifierKeyState> open(const std::string& display_name);
  ~X11ModifierKeyState() override;
  X11ModifierKeyState(const X11ModifierKeyState&) = delete;
  X11ModifierKeyState& operator=(const X11ModifierKeyState&) = delete;

  std::optional<ModifierKeysDown> read() override;

 private:
  X11ModifierKeyState() = default;
  xcb_connection_t* connection_ = nullptr;
  // Key codes of the left and right keys of each modifier (Ctrl, Shift, Alt).
  std::array<std::vector<xcb_keycode_t>, 3> keycodes_;
};

}  // namespace rararodar
