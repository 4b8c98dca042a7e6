/*
 * Copies a rectangle of the screen out of the X server over a connection of its own, which open()
 * makes, each read() uses for one blocking round trip, and the destructor closes.
 */
#include "screen_pixels.h"

#include <cstdlib>

#include "platform/x11/x11_connection.h"

namespace rararodar::bench {

std::unique_ptr<ScreenPixels> ScreenPixels::open() {
  int screen_number = 0;
  xcb_connection_t* connection = connect_to_display("", &screen_number);
  if (connection == nullptr) return nullptr;
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  // Roots come in screen order, so screen 1 is one step from the first; the rem check stops the
  // walk at the list's end.
  for (int index = 0; index < screen_number && screens.rem > 0; ++index) xcb_screen_next(&screens);
  return std::unique_ptr<ScreenPixels>(new ScreenPixels(connection, screens.data->root));
}

ScreenPixels::~ScreenPixels() { xcb_disconnect(connection_); }

std::optional<std::vector<uint8_t>> ScreenPixels::read(const ScreenRectangle& area) {
  // The root window's image holds what every window on it shows, as the user sees the screen.
  const auto cookie = xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, static_cast<int16_t>(area.x),
                                    static_cast<int16_t>(area.y), static_cast<uint16_t>(area.width),
                                    static_cast<uint16_t>(area.height), ~0u);
  xcb_get_image_reply_t* reply = xcb_get_image_reply(connection_, cookie, nullptr);
  if (reply == nullptr) return std::nullopt;
  const uint8_t* data = xcb_get_image_data(reply);
  // The data lies inside the reply, so it is copied before the reply is freed.
  std::vector<uint8_t> pixels(data, data + xcb_get_image_data_length(reply));
  std::free(reply);
  return pixels;
}

}  // namespace rararodar::bench
