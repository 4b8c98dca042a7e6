#include <gtest/gtest.h>

#include "ui/box_layout.h"

namespace rararodar {
namespace {

constexpr double unbounded = std::numeric_limits<double>::infinity();

struct LayoutCase {
  const char* description;
  std::vector<BoxCell> cells;
  double available;
  std::vector<BoxPlacement> expected;
};

TEST(BoxLayout, PageContainerCases) {
  // available is the page area height; padding and spacing are those of the page container (12).
  const std::vector<LayoutCase> cases = {
      {"update page with the filler below", {{0, 200, 200, 0}, {0, 0, unbounded, 1}}, 736, {{12, 200}, {224, 500}}},
      {"a stretching page fills the area", {{50, 300, unbounded, 1}}, 736, {{12, 712}}},
      {"maximum caps a stretching cell", {{0, 100, 150, 1}, {0, 100, unbounded, 1}}, 736,
       {{12, 150}, {174, 550}}},
      {"no stretch: cells share the free space", {{0, 100, unbounded, 0}, {0, 100, unbounded, 0}}, 436,
       {{12, 200}, {224, 200}}},
      {"too little room: shrink towards the minimum", {{100, 400, unbounded, 0}, {100, 400, unbounded, 0}}, 500,
       {{12, 232}, {256, 232}}},
      {"never below the minimum", {{300, 400, unbounded, 0}}, 100, {{12, 300}}},
      {"no cells", {}, 736, {}},
  };
  for (const LayoutCase& test : cases) {
    SCOPED_TRACE(test.description);
    const auto solved = solve_vertical_box(test.cells, test.available, 12, 12);
    ASSERT_EQ(solved.size(), test.expected.size());
    for (std::size_t i = 0; i < solved.size(); ++i) {
      EXPECT_NEAR(solved[i].position, test.expected[i].position, 1e-6) << i;
      EXPECT_NEAR(solved[i].size, test.expected[i].size, 1e-6) << i;
    }
  }
}

}  // namespace
}  // namespace rararodar
