/*
 * Holds the configured size and duration to their limits, places the window beside the pointer
 * within the work area, and scales images down to fit a box.
 */
#include "ui/quick_action_placement.h"

#include <algorithm>
#include <cmath>

namespace rararodar {

namespace {

constexpr int kPointerOffset = 15;

// Like std::clamp, but defined when the bounds cross: then the low bound wins.
int clamp_low_wins(int value, int low, int high) { return std::max(low, std::min(value, high)); }

}  // namespace

QuickActionExtent clamp_quick_action_extent(int64_t width, int64_t height, int64_t duration_ms) {
  // Clamping happens in 64 bits before the cast, so a huge stored value becomes the maximum
  // instead of wrapping round as an int.
  return QuickActionExtent{static_cast<int>(std::clamp(width, kQuickActionMinWidth, kQuickActionMaxWidth)),
                           static_cast<int>(std::clamp(height, kQuickActionMinHeight, kQuickActionMaxHeight)),
                           std::chrono::milliseconds(std::clamp<int64_t>(duration_ms, 1000, 30000))};
}

PlacementRect place_quick_action_window(int pointer_x, int pointer_y, const PlacementRect& work_area,
                                        const QuickActionExtent& extent) {
  // With a work area from 0 to 1920 and a width of 180, a pointer at 1900 asks for 1915 and gets
  // 1740.
  const int x = clamp_low_wins(pointer_x + kPointerOffset, work_area.x, work_area.x + work_area.width - extent.width);
  const int y = clamp_low_wins(pointer_y + kPointerOffset, work_area.y, work_area.y + work_area.height - extent.height);
  return PlacementRect{x, y, extent.width, extent.height};
}

ImageSize fit_image_within(ImageSize image, ImageSize box) {
  if (image.width <= 0 || image.height <= 0) return {};
  if (image.width <= box.width && image.height <= box.height) return image;
  // The smaller ratio lets both sides fit: 1000 x 500 in 144 x 64 gives 0.144 and 0.128, so the
  // result is 128 x 64.
  const double scale = std::min(static_cast<double>(box.width) / image.width, static_cast<double>(box.height) / image.height);
  auto side = [scale](int length, int limit) {
    // A very thin image could round to 0, so each side is at least 1. std::clamp requires the
    // limit to be 1 or more, hence the box must not be empty.
    return std::clamp(static_cast<int>(std::lround(length * scale)), 1, limit);
  };
  return ImageSize{side(image.width, box.width), side(image.height, box.height)};
}

}  // namespace rararodar
