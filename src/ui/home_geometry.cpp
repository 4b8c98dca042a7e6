/*
 * Computes the home page's layout as plain functions without state. split_bounds turns the pixel
 * minimums of split_limits into shares of the length left after the gap; the effective, stepped
 * and dragged shares are all limited by those bounds. arrange_home_panes applies the shares it is
 * given without clamping them, so callers clamp first.
 */
#include "ui/home_geometry.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "ui/list_geometry.h"

namespace rararodar {

SplitLimits split_limits(HomeSplitAxis axis) {
  if (axis == HomeSplitAxis::side_by_side) return {280, 280, 0.32, 0.68, 0.5};
  return {180, 156, 0.30, 0.72, 0.46};
}

SplitBounds split_bounds(HomeSplitAxis axis, double extent) {
  const SplitLimits limits = split_limits(axis);
  // The floor of 1 keeps the divisions below from dividing by zero or a negative length.
  const double available = std::max(extent - kHomePaneGap, 1.0);
  // Side by side at extent 1012, available is 1000 and the bounds are 0.32 and 0.68. At 512,
  // available is 500, so lower is 0.56 and upper 0.44.
  return {std::max(limits.preview_minimum / available, limits.smallest_share),
          std::min(1 - limits.actions_minimum / available, limits.largest_share)};
}

double clamp_share(double requested, SplitBounds bounds) {
  // The outer max lets lower win when the bounds cross; std::clamp is undefined in that case.
  return std::max(bounds.lower, std::min(requested, bounds.upper));
}

double effective_share(HomeSplitAxis axis, double extent, double requested) {
  return clamp_share(requested, split_bounds(axis, extent));
}

double decremented_share(HomeSplitAxis axis, double extent, double effective) {
  return std::max(split_bounds(axis, extent).lower, effective - kHomeSplitStep);
}

double incremented_share(HomeSplitAxis axis, double extent, double effective) {
  return std::min(split_bounds(axis, extent).upper, effective + kHomeSplitStep);
}

std::optional<double> dragged_share(HomeSplitAxis axis, double extent, double position) {
  const double available = extent - kHomePaneGap;
  // Written as a negation so that a NaN extent is refused too.
  if (!(available > 0) || !std::isfinite(position)) return std::nullopt;
  return clamp_share(position / available, split_bounds(axis, extent));
}

HomePanes arrange_home_panes(double width, double height, double side_by_side_share, double stacked_share) {
  HomePanes panes;
  panes.wide = width >= kWideLayoutMinimumWidth;
  panes.side_by_side_preview_width = (width - kHomePaneGap) * side_by_side_share;
  if (panes.wide) {
    panes.preview_width = panes.side_by_side_preview_width;
    panes.preview_height = height;
    panes.actions_x = panes.side_by_side_preview_width + kHomePaneGap;
  } else {
    panes.preview_width = width;
    panes.preview_height = (height - kHomePaneGap) * stacked_share;
    panes.actions_y = panes.preview_height + kHomePaneGap;
  }
  // The offset that the chosen layout leaves at 0 gives the actions pane the full length on that
  // axis. At width 1012 and share 0.5, the preview is 500 wide, actions_x is 512 and actions_width
  // 500.
  panes.actions_width = width - panes.actions_x;
  panes.actions_height = height - panes.actions_y;
  return panes;
}

double transformation_list_offset_showing(int index, double offset, double visible_height) {
  return std::max(0.0, scroll_offset_showing_row(index, kTransformationRowHeight, offset, visible_height));
}

std::string ui_number_text(double value) {
  if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value > 0 ? "Infinity" : "-Infinity");
  // Fixed notation: the largest finite double has 309 digits before the point.
  std::array<char, 400> buffer{};
  const auto end = buffer.data() + buffer.size();
  // Narrowing to float hides double rounding noise: 0.30000000000000004 is written as "0.3". Below
  // 2^24 a float still holds every whole number exactly.
  const std::to_chars_result written =
      std::fabs(value) < 16777216.0
          ? std::to_chars(buffer.data(), end, static_cast<float>(value), std::chars_format::fixed)
          : std::to_chars(buffer.data(), end, value, std::chars_format::fixed);
  return std::string(buffer.data(), written.ptr);
}

}  // namespace rararodar
