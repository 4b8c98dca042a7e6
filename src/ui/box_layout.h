#pragma once

#include <limits>
#include <vector>

namespace rararodar {

// What one cell of a vertical box layout asks for.
struct BoxCell {
  double minimum = 0;
  double preferred = 0;
  double maximum = std::numeric_limits<double>::infinity();
  double stretch = 0;
};

struct BoxPlacement {
  double position = 0;
  double size = 0;
};

// Lays cells out top to bottom inside `available`, with `padding` above and below and `spacing`
// between cells. Cells start at their preferred size; free space goes to the cells with a stretch
// factor in proportion to it (to every cell equally when none has one), and a shortfall is taken from
// the cells in proportion to how far they can shrink towards their minimum. No cell leaves its
// minimum..maximum range.
std::vector<BoxPlacement> solve_vertical_box(const std::vector<BoxCell>& cells, double available, double padding,
                                             double spacing);

}  // namespace rararodar
