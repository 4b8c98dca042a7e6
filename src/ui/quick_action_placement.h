#pragma once

// Where the quick action window goes and how big it is: pure arithmetic, so the rules are tested
// without a screen.

#include <chrono>
#include <cstdint>

namespace rararodar {

struct QuickActionExtent {
  int width = 180;   // logical pixels
  int height = 72;   // logical pixels
  std::chrono::milliseconds duration{3000};
};

// The widget's size range in logical pixels, so the card and its text grow with the screen's scale: the
// settings page refuses values outside it, and stored values outside it are held to it.
inline constexpr int64_t kQuickActionMinWidth = 120;
inline constexpr int64_t kQuickActionMaxWidth = 360;
inline constexpr int64_t kQuickActionMinHeight = 56;
inline constexpr int64_t kQuickActionMaxHeight = 180;

// The settings' values held to 120..360 x 56..180 pixels and 1..30 seconds, whatever the settings allowed.
[[nodiscard]] QuickActionExtent clamp_quick_action_extent(int64_t width, int64_t height, int64_t duration_ms);

struct PlacementRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PlacementRect&) const = default;
};

// The window 15 pixels right of and below the pointer, pushed back into the screen's work area only as far
// as needed, all in logical pixels (as the toolkit gives them). When the window is larger than the work
// area the left and top edges win.
[[nodiscard]] PlacementRect place_quick_action_window(int pointer_x, int pointer_y, const PlacementRect& work_area,
                                                      const QuickActionExtent& extent);

struct ImageSize {
  int width = 0;
  int height = 0;
  bool operator==(const ImageSize&) const = default;
};
// Fits within the box keeping the aspect ratio, never enlarged, at least 1 x 1; an empty image stays empty.
[[nodiscard]] ImageSize fit_image_within(ImageSize image, ImageSize box);

}  // namespace rararodar
