/*
 * Opens a short-lived connection to the display that DISPLAY names and closes it at once, with
 * separate messages for a missing or empty variable and for a failed connection.
 */
#include "platform/x11/x11_display_probe.h"

#include "common/display_text.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace rararodar {

std::expected<void, std::string> probe_x11_display() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    return std::unexpected(std::string("no X display: DISPLAY is not set; start the program inside an X11 session"));
  }
  xcb_connection_t* connection = xcb_connect(display, nullptr);
  // xcb_connect returns an object even on failure, so the error is read from it before the
  // disconnect frees it.
  const int error = xcb_connection_has_error(connection);
  xcb_disconnect(connection);
  if (error != 0) {
    return std::unexpected("the X display \"" + escape_for_display(display) +
                           "\" cannot be reached; check DISPLAY and that the X server is running");
  }
  return {};
}

}  // namespace rararodar
