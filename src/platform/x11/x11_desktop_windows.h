#pragma once

// What the window manager says about the top-level windows of the desktop (EWMH root properties), read on
// a connection of its own: the active window and its process, the stacking order, and whether a window is
// mapped. Also makes a plain window, which stands for another program's window on the same screen.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace rararodar {

class X11Connection;

class X11DesktopWindows {
 public:
  // Nothing when $DISPLAY cannot be reached.
  static std::unique_ptr<X11DesktopWindows> open();
  ~X11DesktopWindows();

  bool has_window_manager();                           // _NET_SUPPORTING_WM_CHECK on the root
  std::optional<std::uint32_t> active_window();        // _NET_ACTIVE_WINDOW
  std::optional<std::uint32_t> window_process(std::uint32_t window);  // _NET_WM_PID
  std::vector<std::uint32_t> stacking_order();         // _NET_CLIENT_LIST_STACKING, bottom first
  bool is_mapped(std::uint32_t window);

  // A plain top-level window of this connection, mapped; 0 when it could not be made.
  std::uint32_t map_plain_window(std::uint16_t width, std::uint16_t height);
  void destroy_window(std::uint32_t window);

 private:
  explicit X11DesktopWindows(std::unique_ptr<X11Connection> connection);
  std::vector<std::uint32_t> root_windows(const char* property);
  std::vector<std::uint32_t> window_list(std::uint32_t window, const char* property);
  std::unique_ptr<X11Connection> connection_;
};

}  // namespace rararodar
