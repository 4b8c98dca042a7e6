#pragma once

// The pixels the X server shows in a rectangle of the screen, for the benchmarks that time a change to a part of
// a window: damage reports say that something was drawn, the pixels say whether that part now shows something
// else. Never linked into the program.

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace rararodar::bench {

struct ScreenRectangle {
  int x = 0, y = 0, width = 0, height = 0;
};

class ScreenPixels {
 public:
  // Connects to $DISPLAY; nothing when it cannot.
  static std::unique_ptr<ScreenPixels> open();
  ~ScreenPixels();
  ScreenPixels(const ScreenPixels&) = delete;
  ScreenPixels& operator=(const ScreenPixels&) = delete;

  // The rectangle's pixels as the screen shows them now; nothing when the server refused the read.
  std::optional<std::vector<uint8_t>> read(const ScreenRectangle& area);

 private:
  ScreenPixels(xcb_connection_t* connection, xcb_window_t root) : connection_(connection), root_(root) {}
  xcb_connection_t* connection_;
  xcb_window_t root_;
};

}  // namespace rararodar::bench
