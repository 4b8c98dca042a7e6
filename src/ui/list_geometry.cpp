#include "ui/list_geometry.h"

#include <algorithm>
#include <cmath>

namespace rararodar {

MenuPosition row_context_menu_position(double window_width, double window_height, double requested_y,
                                       double bottom_reserve) {
  return {std::max(window_width - 248, 8.0), std::min(window_height - bottom_reserve, std::max(requested_y, 8.0))};
}

double scroll_offset_showing_row(int row, double row_height, double offset, double visible) {
  const double top = row * row_height;
  const double bottom = (row + 1) * row_height;
  if (offset > top) return top;
  if (bottom > offset + visible) return bottom - visible;
  return offset;
}

VisibleRows visible_history_rows(double offset, double visible) {
  constexpr double row_height = 30;
  VisibleRows rows;
  rows.first = std::max(0, static_cast<int>(std::floor(offset / row_height)) - 1);
  rows.count = static_cast<int>(std::ceil(visible / row_height)) + 3;
  return rows;
}

}  // namespace rararodar
