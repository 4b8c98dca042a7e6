// Placement of the row context menu and the list scrolling arithmetic.
#include <gtest/gtest.h>

#include "ui/list_geometry.h"

namespace rararodar {
namespace {

// Runs tables of numbers through three layout calculations, without creating a window or an
// application. Each table row is one call, and SCOPED_TRACE puts the row's values or description
// into a failure, which does not stop the loop. Doubles are compared with EXPECT_EQ, so results
// have to be exact.
TEST(ListGeometry, RowContextMenuIsClampedIntoTheWindow) {
  struct Case {
    double width, height, requested_y, reserve;
    double x, y;
  };
  // Width 1000 gives x 752, that is 248 short of the right edge; width 200 would give -48, so 8 is
  // used instead.
  const std::vector<Case> cases = {
      {1000, 760, 300, 190, 752, 300},  // fits
      {1000, 760, 700, 190, 752, 570},  // too low: raised to height - 190
      {1000, 760, 2, 190, 752, 8},      // too high: at least 8
      {200, 760, 300, 190, 8, 300},     // narrow window: left margin 8
      {1000, 760, 700, 210, 752, 550},  // the taller snippet limit
      {1000, 150, 2, 190, 752, -40},    // a window lower than the menu: the bottom limit wins
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << test.width << "x" << test.height << " at y " << test.requested_y);
    const MenuPosition position = row_context_menu_position(test.width, test.height, test.requested_y, test.reserve);
    EXPECT_EQ(position.x, test.x);
    EXPECT_EQ(position.y, test.y);
  }
}

TEST(ListGeometry, ScrollsOnlyAsFarAsTheRowNeeds) {
  struct Case {
    const char* description;
    int row;
    double row_height, offset, visible, expected;
  };
  // Row 20 ends at 21 * 30 = 630, so 630 - 300 = 330 is the smallest offset that shows it whole.
  const std::vector<Case> cases = {
      {"row above the view: its top to the top", 2, 30, 100, 300, 60},
      {"row below the view: its bottom to the bottom", 20, 30, 0, 300, 330},
      {"fully visible row: no scroll", 3, 56, 0, 400, 0},
      {"row exactly at the bottom edge stays", 9, 30, 0, 300, 0},
      {"row cut by the bottom edge", 10, 30, 5, 300, 30},
      {"row cut by the top edge", 3, 30, 95, 300, 90},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.description);
    EXPECT_EQ(scroll_offset_showing_row(test.row, test.row_height, test.offset, test.visible), test.expected);
  }
}

TEST(ListGeometry, VisibleHistoryRowsKeepAMargin) {
  struct Case {
    double offset, visible;
    int first, count;
  };
  // The numbers fit rows 30 high, one spare row above and three added to the count: 95 gives 3 - 1
  // = 2, and 400 gives 14 + 3 = 17.
  const std::vector<Case> cases = {{95, 400, 2, 17}, {0, 400, 0, 17}, {29, 30, 0, 4}, {60, 0, 1, 3}, {3000, 712, 99, 27}};
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << test.offset << " / " << test.visible);
    const VisibleRows rows = visible_history_rows(test.offset, test.visible);
    EXPECT_EQ(rows.first, test.first);
    EXPECT_EQ(rows.count, test.count);
  }
}

}  // namespace
}  // namespace rararodar
