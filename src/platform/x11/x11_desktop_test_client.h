#pragma once

// A second client of the display for the desktop tests: it grabs keys as a rival program would, types through
// XTest and asks the server about selections and windows. Never linked into the program.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace rararodar {

class X11DesktopTestClient {
 public:
  // Connects to $DISPLAY; nothing when it cannot.
  static std::unique_ptr<X11DesktopTestClient> open();
  ~X11DesktopTestClient();
  X11DesktopTestClient(const X11DesktopTestClient&) = delete;
  X11DesktopTestClient& operator=(const X11DesktopTestClient&) = delete;

  enum class LockKey : uint8_t { None, CapsLock, NumLock };
  // A grab of the combination (kMod* flags, hotkey key code) on the root window; true when the server gave
  // it, false when another client holds it.
  bool grab_key(uint32_t modifiers, uint32_t virtual_key, LockKey lock = LockKey::None);
  void ungrab_key(uint32_t modifiers, uint32_t virtual_key, LockKey lock = LockKey::None);

  enum class ModifierKey : uint8_t { LeftControl, RightControl };
  // Fake key events; each returns once the server has handled it.
  void press(ModifierKey key);
  void release(ModifierKey key);

  // Presses the combination (kMod* flags, hotkey key code) and lets go of it, as a user types it; false when
  // the key has no key code here.
  bool tap(uint32_t modifiers, uint32_t virtual_key);

  bool selection_has_owner(std::string_view name);
  // The centre of `window` in screen coordinates; nothing when it is not on the screen.
  std::optional<std::pair<int, int>> window_centre(uint32_t window);
  // The message a window manager sends when the user closes a window.
  void send_delete_window(uint32_t window);

 private:
  struct State;
  explicit X11DesktopTestClient(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace rararodar
