#pragma once

#include <optional>
#include <string>

namespace rararodar {

// Geometry of the home page: the two panes, the clamped split shares and the splitter steps.

inline constexpr double kHomePaneGap = 12;
inline constexpr double kWideLayoutMinimumWidth = 720;
inline constexpr double kHomeSplitStep = 0.02;
inline constexpr double kTransformationRowHeight = 56;

enum class HomeSplitAxis { side_by_side, stacked };

// The least length each pane keeps and the share range along one axis.
struct SplitLimits {
  double preview_minimum = 0;
  double actions_minimum = 0;
  double smallest_share = 0;
  double largest_share = 1;
  double reset_share = 0.5;
};
SplitLimits split_limits(HomeSplitAxis axis);

struct SplitBounds {
  double lower = 0;
  double upper = 1;
};
// `extent` is the page's width (side by side) or height (stacked); the band takes 12 of it. When the
// page cannot give both panes their minimum, lower exceeds upper and lower wins.
SplitBounds split_bounds(HomeSplitAxis axis, double extent);
double clamp_share(double requested, SplitBounds bounds);
double effective_share(HomeSplitAxis axis, double extent, double requested);

double decremented_share(HomeSplitAxis axis, double extent, double effective);
double incremented_share(HomeSplitAxis axis, double extent, double effective);
// The share for a band dragged to `position` along the axis; none when the panes have no length to
// share (a share of it would not be a number).
std::optional<double> dragged_share(HomeSplitAxis axis, double extent, double position);

struct HomePanes {
  bool wide = false;
  double side_by_side_preview_width = 0;
  double preview_width = 0;
  double preview_height = 0;
  double actions_x = 0;
  double actions_y = 0;
  double actions_width = 0;
  double actions_height = 0;
};
// `width` and `height` are the page's; the shares are the effective (clamped) ones.
HomePanes arrange_home_panes(double width, double height, double side_by_side_share, double stacked_share);

// The list's new vertical offset (0 at the top, growing downwards) that brings row `index` into view.
double transformation_list_offset_showing(int index, double offset, double visible_height);

// A number as the UI writes it: below 2^24 in magnitude the shortest single-precision form without
// trailing zeros ("52", "39.548023"), else the shortest double form.
std::string ui_number_text(double value);

}  // namespace rararodar
