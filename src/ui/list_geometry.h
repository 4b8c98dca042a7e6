#pragma once

namespace rararodar {

// Top-left corner of the row context menu: at the window's right side, its top edge the requested y
// raised to at least 8 and then lowered to at most window height - `bottom_reserve` (190, or 210 on
// one snippet path); a window too low for the menu gives the second limit.
struct MenuPosition {
  double x = 0;
  double y = 0;
};
MenuPosition row_context_menu_position(double window_width, double window_height, double requested_y,
                                       double bottom_reserve = 190);

// The scroll offset that shows row `row` (rows `row_height` high) in a list scrolled to `offset` with
// `visible` pixels of viewport; unchanged when the row is already fully shown.
double scroll_offset_showing_row(int row, double row_height, double offset, double visible);

// Which history rows (30 px high) the visible area needs, with a row of margin above and a few below.
struct VisibleRows {
  int first = 0;
  int count = 0;
};
VisibleRows visible_history_rows(double offset, double visible);

}  // namespace rararodar
