#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ui/home_geometry.h"

namespace rararodar {
namespace {

TEST(HomePanes, ArrangementAndRectangles) {
  struct Case {
    double width, height, side_share, stacked_share;
    bool wide;
    double preview_w, preview_h, actions_x, actions_y, actions_w, actions_h;
  };
  const Case cases[] = {
      {1000, 600, 0.5, 0.46, true, 494, 600, 506, 0, 494, 600},
      {600, 800, 0.5, 0.5, false, 600, 394, 0, 406, 600, 394},
      {720, 500, 0.5, 0.5, true, 354, 500, 366, 0, 354, 500},       // exactly 720 is wide
      {719.5, 512, 0.5, 0.5, false, 719.5, 250, 0, 262, 719.5, 250},  // just below is stacked
      // Each arrangement uses only its own share.
      {1000, 600, 0.32, 0.9, true, 316.16, 600, 328.16, 0, 671.84, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    const HomePanes panes = arrange_home_panes(c.width, c.height, c.side_share, c.stacked_share);
    EXPECT_EQ(panes.wide, c.wide);
    EXPECT_NEAR(panes.preview_width, c.preview_w, 1e-9);
    EXPECT_NEAR(panes.preview_height, c.preview_h, 1e-9);
    EXPECT_NEAR(panes.actions_x, c.actions_x, 1e-9);
    EXPECT_NEAR(panes.actions_y, c.actions_y, 1e-9);
    EXPECT_NEAR(panes.actions_width, c.actions_w, 1e-9);
    EXPECT_NEAR(panes.actions_height, c.actions_h, 1e-9);
  }
}

TEST(HomeSplit, BoundsAndClampedShares) {
  constexpr auto side = HomeSplitAxis::side_by_side;
  constexpr auto stacked = HomeSplitAxis::stacked;
  struct Case {
    HomeSplitAxis axis;
    double extent;  // page width or height; 12 of it is the band
    double requested;
    double lower, upper, effective;
  };
  const Case cases[] = {
      {side, 1012, 0.5, 0.32, 0.68, 0.5},
      {side, 1012, 0.9, 0.32, 0.68, 0.68},
      {side, 1012, 0.1, 0.32, 0.68, 0.32},
      {side, 1000, 0.5, 0.32, 0.68, 0.5},                  // 280 / 988 is below 0.32
      {side, 720, 0.1, 280.0 / 708, 1 - 280.0 / 708, 280.0 / 708},  // 0.3955 and 0.6045
      {side, 712, 0.9, 0.4, 0.6, 0.6},
      {side, 512, 0.9, 0.56, 0.44, 0.56},                  // too narrow for both: lower wins
      {stacked, 612, 0.46, 0.30, 0.72, 0.46},
      {stacked, 600, 0.46, 180.0 / 588, 0.72, 0.46},       // 1 - 156 / 588 is above 0.72
      {stacked, 312, 0.46, 0.6, 0.48, 0.6},
      {stacked, 300, 0.46, 0.625, 1 - 156.0 / 288, 0.625},
      {stacked, 5, 0.46, 180, -155, 180},                  // no room at all: a number, not NaN
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.axis == side ? "side " : "stacked ") << c.extent << " " << c.requested);
    const SplitBounds bounds = split_bounds(c.axis, c.extent);
    EXPECT_NEAR(bounds.lower, c.lower, 1e-12);
    EXPECT_NEAR(bounds.upper, c.upper, 1e-12);
    EXPECT_NEAR(effective_share(c.axis, c.extent, c.requested), c.effective, 1e-12);
  }
}

TEST(HomeSplit, StepsResetAndDrag) {
  constexpr auto side = HomeSplitAxis::side_by_side;
  constexpr auto stacked = HomeSplitAxis::stacked;
  EXPECT_DOUBLE_EQ(incremented_share(side, 1000, 0.5), 0.52);
  EXPECT_DOUBLE_EQ(decremented_share(side, 1000, 0.5), 0.48);
  EXPECT_DOUBLE_EQ(incremented_share(side, 1000, 0.68), 0.68);  // at the bound nothing moves
  EXPECT_DOUBLE_EQ(decremented_share(side, 1000, 0.32), 0.32);
  // Too low for both panes: a decrement writes the lower bound, an increment the upper one.
  EXPECT_DOUBLE_EQ(decremented_share(stacked, 300, 0.625), 0.625);
  EXPECT_NEAR(incremented_share(stacked, 300, 0.625), 1 - 156.0 / 288, 1e-12);
  EXPECT_EQ(split_limits(side).reset_share, 0.5);
  EXPECT_EQ(split_limits(stacked).reset_share, 0.46);

  EXPECT_DOUBLE_EQ(*dragged_share(side, 1000, 494), 0.5);
  EXPECT_DOUBLE_EQ(*dragged_share(side, 1000, 5000), 0.68);  // past either end stops at the bound
  EXPECT_DOUBLE_EQ(*dragged_share(side, 1000, -40), 0.32);
  EXPECT_DOUBLE_EQ(*dragged_share(stacked, 300, 100), 0.625);
  // A pane 12 px or less has no length to share: nothing to write.
  EXPECT_FALSE(dragged_share(stacked, 12, 3).has_value());
  EXPECT_FALSE(dragged_share(stacked, 4, 3).has_value());
}

TEST(HomeList, ScrollStepBringsTheRowIntoView) {
  struct Case {
    int index;
    double offset, visible, expected;
  };
  const Case cases[] = {
      {0, 300, 280, 0},       // above the view: it becomes the first row
      {10, 0, 280, 336},      // below: 616 - 280, the last visible row
      {2, 0, 280, 0},         // already shown: unchanged
      {4, 100, 280, 100},     // 224..280 lies inside 100..380
      {5, 100, 280, 100},     // 280..336 as well
      {6, 100, 280, 112},     // 336..392 ends below 380
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_DOUBLE_EQ(transformation_list_offset_showing(c.index, c.offset, c.visible), c.expected);
  }
}

TEST(UiNumberText, ShortestSinglePrecisionForm) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.5 * 100, "50"},
      {0.52 * 100, "52"},  // 52.00000000000001 as a double
      {0.32 * 100, "32"},
      {0.68 * 100, "68"},
      {280.0 / 708 * 100, "39.548023"},
      {0.625 * 100, "62.5"},
      {0, "0"},
      {-2.5, "-2.5"},
      {16777215, "16777215"},
      {16777216.5, "16777216.5"},  // from 2^24 on the double form
      {1e20, "100000000000000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(ui_number_text(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace rararodar
