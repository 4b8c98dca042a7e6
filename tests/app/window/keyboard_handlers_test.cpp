#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ui/list_key_table.h"

namespace rararodar {
namespace {

TEST(ShortcutKeys, ListNavigationTable) {
  struct Case {
    const char* key;
    bool control, alt;
    int32_t current, count;
    std::optional<int32_t> expected;
  };
  const std::vector<Case> cases = {
      {"up", false, false, 0, 3, 2},      {"up", false, false, -1, 3, 2},  {"up", false, false, 2, 3, 1},
      {"down", false, false, -1, 3, 0},   {"down", false, false, 1, 3, 2}, {"down", false, false, 2, 3, 0},
      {"home", false, false, 2, 3, 0},    {"end", false, false, 0, 3, 2},  {"3", false, false, 0, 3, 2},
      {"4", false, false, 0, 3, std::nullopt}, {"0", false, false, 0, 3, std::nullopt},
      {"1", true, false, 0, 3, std::nullopt},  {"m", false, true, 2, 3, 0}, {"M", false, true, 2, 3, 0},
      {"m", false, false, 2, 3, std::nullopt}, {"down", false, false, 0, 0, std::nullopt},
      {"x", false, false, 0, 3, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(navigate_list_index(c.key, c.control, c.alt, c.current, c.count), c.expected)
        << c.key << " ctrl " << c.control << " alt " << c.alt << " at " << c.current << " of " << c.count;
  }
}

}  // namespace
}  // namespace rararodar
