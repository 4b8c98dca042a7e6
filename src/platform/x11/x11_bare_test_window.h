#pragma once

// A top-level window on a connection of its own that sets no _NET_WM_PID, as many toolkits do, for the
// paste tests: it counts the Ctrl presses it receives. Never linked into the program.

#include <cstdint>
#include <memory>

namespace rararodar {

class X11BareTestWindow {
 public:
  // Maps the window on $DISPLAY; nothing when the display cannot be reached.
  static std::unique_ptr<X11BareTestWindow> open();
  ~X11BareTestWindow();
  X11BareTestWindow(const X11BareTestWindow&) = delete;
  X11BareTestWindow& operator=(const X11BareTestWindow&) = delete;

  uint64_t id() const;
  void destroy();
  // Whether the server sends the keys to the window now. A window manager can name a window active a moment
  // before it hands it the focus.
  bool has_input_focus();
  // Key presses with Control held that reached the window so far.
  int control_presses();

 private:
  struct State;
  explicit X11BareTestWindow(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace rararodar
