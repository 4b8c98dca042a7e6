#pragma once

// The main window's saved size fitted into the work area of its screen, and the helpers that hide it
// and bring it to the front.

#include <cstdint>
#include <optional>

class QQuickWindow;

namespace rararodar {

class MainWindow;

struct PixelRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct PlacementInput {
  PixelRect window;     // outer frame, physical pixels
  PixelRect client;     // client area size (left and top 0)
  PixelRect work_area;  // of the screen that holds the window
  double scale = 1;
  double saved_width = 0, saved_height = 0;  // logical pixels
};

struct Placement {
  uint32_t client_width = 0, client_height = 0;
  int32_t x = 0, y = 0;  // outer top-left corner
  double work_area_width = 0, work_area_height = 0;  // the client size that fits, logical pixels

  friend bool operator==(const Placement&, const Placement&) = default;
};

// Nothing when a size or the scale is not a positive finite number, when the frame leaves no room in the
// work area, or when the arithmetic would overflow 32 bits.
std::optional<Placement> compute_window_placement(const PlacementInput& input);

// Sizes and moves the window through the toolkit and writes the work area size to the window's properties.
void apply_window_placement(QQuickWindow& window, MainWindow& facade, double saved_width, double saved_height);

// True when the window is hidden afterwards.
bool hide_main_window(QQuickWindow& window);

// Shows, raises and asks for the focus (_NET_ACTIVE_WINDOW through the toolkit); true when it is shown.
bool activate_window(QQuickWindow& window);

}  // namespace rararodar
