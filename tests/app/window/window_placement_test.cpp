/*
 * Feeds a table of window, frame and work-area rectangles with a scale and a saved size to
 * compute_window_placement, and compares the client size, position and available area it returns.
 * Inputs that cannot give a placement must yield no value.
 */
#include <gtest/gtest.h>

#include <limits>

#include "app/window/window_placement.h"

namespace rararodar {
namespace {

TEST(WindowPlacement, SavedSizeFitsTheWorkArea) {
  // A 1920x1040 work area under a 40-pixel panel; the frame adds 2 pixels each side and a 30-pixel title.
  const PixelRect work{0, 40, 1920, 1080};
  auto input = [&](PixelRect window, double scale, double w, double h) {
    // Takes the frame off the outer size: {100, 100, 504, 432} is 404 by 332 outside and 400 by
    // 300 inside.
    const PixelRect client{0, 0, window.right - window.left - 4, window.bottom - window.top - 32};
    return PlacementInput{window, client, work, scale, w, h};
  };
  // In the scaled case 1000 by 600 at 1.5 becomes 1500 by 900, or 1504 by 932 with the frame. The
  // right and bottom edges must stay within 1920 and 1080, so x is 1920 - 1504 = 416 and y is 1080
  // - 932 = 148. The returned area is divided by the scale again.
  struct Case {
    const char* name;
    PlacementInput input;
    std::optional<Placement> expected;
  } cases[] = {
      {"fits where it is", input({100, 100, 504, 432}, 1.0, 1000, 800), Placement{1000, 800, 100, 100, 1916, 1008}},
      {"scaled 1.5, moved back inside", input({1500, 500, 1904, 832}, 1.5, 1000, 600),
       Placement{1500, 900, 416, 148, 1916 / 1.5, 1008 / 1.5}},
      {"larger than the work area", input({-50, 0, 354, 332}, 1.0, 5000, 5000), Placement{1916, 1008, 0, 40, 1916, 1008}},
      {"rounds half away from zero", input({0, 40, 404, 372}, 1.25, 10.2, 10.6), Placement{13, 13, 0, 40, 1532.8, 806.4}},
      {"tiny size is at least one pixel", input({0, 40, 404, 372}, 1.0, 0.2, 0.4), Placement{1, 1, 0, 40, 1916, 1008}},
      {"zero width", input({0, 40, 404, 372}, 1.0, 0, 800), std::nullopt},
      {"negative scale", input({0, 40, 404, 372}, -1.0, 100, 100), std::nullopt},
      {"not a number", input({0, 40, 404, 372}, 1.0, std::numeric_limits<double>::quiet_NaN(), 100), std::nullopt},
      {"frame larger than the work area", PlacementInput{{0, 0, 3000, 400}, {0, 0, 10, 10}, work, 1.0, 100, 100},
       std::nullopt},
      {"overflowing rectangle",
       PlacementInput{{std::numeric_limits<int32_t>::min(), 0, std::numeric_limits<int32_t>::max(), 10}, {0, 0, 10, 10},
                      work, 1.0, 100, 100},
       std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = compute_window_placement(c.input);
    // Stops before the values are read if only one side has a placement.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
    if (!got) continue;
    EXPECT_EQ(got->client_width, c.expected->client_width) << c.name;
    EXPECT_EQ(got->client_height, c.expected->client_height) << c.name;
    EXPECT_EQ(got->x, c.expected->x) << c.name;
    EXPECT_EQ(got->y, c.expected->y) << c.name;
    // These are quotients such as 1916 / 1.5, so they are compared with a rounding tolerance.
    EXPECT_DOUBLE_EQ(got->work_area_width, c.expected->work_area_width) << c.name;
    EXPECT_DOUBLE_EQ(got->work_area_height, c.expected->work_area_height) << c.name;
  }
}

}  // namespace
}  // namespace rararodar
