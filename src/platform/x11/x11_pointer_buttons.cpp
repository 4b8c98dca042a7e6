/*
 * Asks the X server which mouse buttons are held, over a private connection that `open` makes and
 * the destructor closes.
 */
#include "platform/x11/x11_pointer_buttons.h"

#include "platform/x11/x11_connection.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace rararodar {

std::unique_ptr<X11PointerButtons> X11PointerButtons::open(const std::string& display_name) {
  std::unique_ptr<X11PointerButtons> self(new X11PointerButtons());
  int screen_number = 0;
  self->connection_ = connect_to_display(display_name, &screen_number);
  // On either early return `self` is destroyed, and its destructor closes the connection if one
  // was made.
  if (!self->connection_) return nullptr;
  const auto root = screen_root(self->connection_, screen_number);
  if (!root) return nullptr;
  self->root_ = *root;
  return self;
}

X11PointerButtons::~X11PointerButtons() {
  if (connection_) xcb_disconnect(connection_);
}

std::optional<bool> X11PointerButtons::any_down() {
  // Sends the query and waits for its reply, so each call costs a round trip to the server.
  xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr);
  if (!reply) return std::nullopt;
  // The wheel's buttons (4 and 5) are never held.
  const bool down = (reply->mask & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3)) != 0;
  std::free(reply);
  return down;
}

}  // namespace rararodar
