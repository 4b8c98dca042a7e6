#pragma once

// Global hotkeys as key grabs on the root window. Lock and NumLock change the modifier state of a press, so
// each combination is grabbed four times: plain, with Lock, with NumLock and with both.

#include "platform/global_hotkeys.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <map>
#include <optional>

namespace rararodar {

// The keysym that a key code of the hotkey key table stands for; nothing for codes outside the table.
std::optional<xcb_keysym_t> keysym_for_virtual_key(uint32_t virtual_key);

class X11GlobalHotkeys final : public SuspendableHotkeys {
 public:
  // Uses the connection of the calling thread; every call must come from that thread.
  X11GlobalHotkeys(xcb_connection_t* connection, xcb_window_t root);
  ~X11GlobalHotkeys() override;
  X11GlobalHotkeys(const X11GlobalHotkeys&) = delete;
  X11GlobalHotkeys& operator=(const X11GlobalHotkeys&) = delete;

  [[nodiscard]] std::expected<void, HotkeyGrabError> grab(uint32_t id, uint32_t modifiers, uint32_t virtual_key) override;
  bool release(uint32_t id) override;

  // The id of a grabbed combination when `event` is a new press of it. A key held down (the server repeats
  // it) and the release give nothing.
  std::optional<uint32_t> pressed_id(const xcb_generic_event_t& event);

  void suspend() override;
  bool resume() override;
  [[nodiscard]] bool suspended() const { return suspended_; }

 private:
  struct Grab {
    uint16_t x_modifiers;
    xcb_keycode_t keycode;
    bool down = false;
    xcb_timestamp_t last_release = 0;
  };

  void ungrab(const Grab& grab);
  std::optional<HotkeyGrabError> grab_on_server(const Grab& grab);

  xcb_connection_t* connection_;
  xcb_window_t root_;
  xcb_key_symbols_t* symbols_ = nullptr;
  uint16_t num_lock_mask_ = XCB_MOD_MASK_2;
  std::map<uint32_t, Grab> grabs_;
  bool suspended_ = false;
};

}  // namespace rararodar
