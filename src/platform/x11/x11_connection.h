#pragma once

// One XCB connection with the few things every X11 layer needs from it: interned atoms, an unmapped window of
// our own and the XFixes selection events. Used only on the thread that owns the connection.

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rararodar {

enum class X11ConnectionError : std::uint8_t {
  NoDisplay,       // the display could not be reached
  NoXFixes,        // the server lacks the XFixes extension
  WindowCreation,  // the hidden window could not be made
};

// Connects to `display_name` ($DISPLAY when empty), trying again a few times: a busy server now and then
// drops a connection while it sets it up. Returns nullptr when no attempt got through.
xcb_connection_t* connect_to_display(const std::string& display_name, int* screen_number = nullptr);
// The root window of screen `screen_number` (as connect_to_display gives it); nothing when the server has no
// such screen.
std::optional<xcb_window_t> screen_root(xcb_connection_t* connection, int screen_number);

class X11Connection {
 public:
  // Connects to `display_name`, or to $DISPLAY when it is empty, and makes the hidden window.
  [[nodiscard]] static std::expected<std::unique_ptr<X11Connection>, X11ConnectionError> open(
      const std::string& display_name);
  ~X11Connection();
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

  xcb_connection_t* raw() const { return connection_; }
  xcb_window_t window() const { return window_; }
  xcb_window_t root() const { return root_; }
  int file_descriptor() const;
  bool broken() const;
  // First event code of XFixes: selection events arrive as this code.
  std::uint8_t xfixes_event_base() const { return xfixes_event_base_; }
  // Largest property chunk that fits one request with room for its header.
  std::uint32_t max_property_chunk_bytes() const { return max_chunk_bytes_; }

  // The atom of `name`, interned once and cached; XCB_ATOM_NONE when the server does not answer.
  xcb_atom_t atom(std::string_view name);
  // The name of `atom`, cached; nothing when the server does not know it.
  std::optional<std::string> atom_name(xcb_atom_t atom);
  // The names of `atoms` in order, asking the server for all unknown ones at once; unknown atoms are left out.
  std::vector<std::string> atom_names(const std::vector<xcb_atom_t>& atoms);

  // `count` more hidden windows that report their property changes, made in one round trip; a window that
  // could not be made is left out.
  std::vector<xcb_window_t> make_hidden_windows(std::size_t count);

  // The window that owns `selection` now; XCB_WINDOW_NONE when nobody does or the server does not answer.
  xcb_window_t selection_owner(xcb_atom_t selection);

  // Reports owner changes of `selection` to our window (new owner, owner window destroyed, owner gone).
  void watch_selection_owner(xcb_atom_t selection);

 private:
  X11Connection() = default;
  xcb_void_cookie_t create_hidden_window(xcb_window_t window);

  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = XCB_WINDOW_NONE;
  xcb_window_t window_ = XCB_WINDOW_NONE;
  std::uint8_t xfixes_event_base_ = 0;
  std::uint32_t max_chunk_bytes_ = 0;
  std::unordered_map<std::string, xcb_atom_t> atoms_;
  std::unordered_map<xcb_atom_t, std::string> names_;
};

}  // namespace rararodar
