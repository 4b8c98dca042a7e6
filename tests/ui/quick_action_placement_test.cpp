/*
 * Checks the arithmetic behind the quick action card: the limits on its settings, its place beside
 * the pointer, and the size of its thumbnail. Each test runs a table of plain numbers through one
 * function, so no window or application is needed.
 */
#include "ui/quick_action_placement.h"

#include <gtest/gtest.h>

namespace rararodar {
namespace {

TEST(QuickActionPlacement, SettingsAreHeldToTheirLimits) {
  struct Case {
    int64_t width, height, duration;
    QuickActionExtent expected;
  };
  using std::chrono::milliseconds;
  // Width is held to 120 to 360, height to 56 to 180 and duration to 1 to 30 seconds. The INT64
  // extremes must land on those limits without overflowing on the way.
  const Case cases[] = {
      {180, 72, 3000, {180, 72, milliseconds(3000)}},
      {50, 10, 0, {120, 56, milliseconds(1000)}},
      {1000, 500, 60000, {360, 180, milliseconds(30000)}},
      {INT64_MIN, INT64_MAX, -1, {120, 180, milliseconds(1000)}},
  };
  for (const auto& c : cases) {
    const auto extent = clamp_quick_action_extent(c.width, c.height, c.duration);
    EXPECT_EQ(extent.width, c.expected.width);
    EXPECT_EQ(extent.height, c.expected.height);
    EXPECT_EQ(extent.duration, c.expected.duration);
  }
}

// All in logical pixels: at a screen scale of 2 the card keeps its logical size (twice the device pixels),
// so its text is laid out in the room it was made for.
TEST(QuickActionPlacement, NextToThePointerInsideTheWorkArea) {
  struct Case {
    const char* name;
    int pointer_x, pointer_y;
    PlacementRect area;
    QuickActionExtent extent;
    PlacementRect expected;
  };
  const PlacementRect full_hd{0, 0, 1920, 1040};
  // The card starts 15 right of and below the pointer, then is pushed back inside the area. With
  // the pointer at x 1900, 1915 + 360 passes 1920, so x becomes 1920 - 360 = 1560.
  const Case cases[] = {
      {"room to spare", 100, 100, full_hd, {360, 72}, {115, 115, 360, 72}},
      {"right edge pushes left", 1900, 100, full_hd, {360, 72}, {1560, 115, 360, 72}},
      {"bottom edge pushes up", 100, 1030, full_hd, {180, 72}, {115, 968, 180, 72}},
      {"second screen to the right", 2000, 50, {1920, 0, 1280, 1024}, {180, 72}, {2015, 50 + 15, 180, 72}},
      {"screen left of the first", -500, 10, {-1280, 0, 1280, 1024}, {180, 72}, {-485, 25, 180, 72}},
      {"a scaled screen's logical work area", 100, 100, {0, 0, 800, 500}, {180, 72}, {115, 115, 180, 72}},
      {"scaled, at the right and lower edges", 790, 490, {0, 0, 800, 500}, {360, 180}, {440, 320, 360, 180}},
      {"area narrower than the window: left edge wins", 50, 10, {10, 0, 100, 1000}, {180, 72}, {10, 25, 180, 72}},
      {"area shorter than the window: top edge wins", 10, 50, {0, 20, 1000, 40}, {180, 72}, {25, 20, 180, 72}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(place_quick_action_window(c.pointer_x, c.pointer_y, c.area, c.extent), c.expected) << c.name;
  }
}

TEST(QuickActionPlacement, ThumbnailFitsWithoutEnlarging) {
  struct Case {
    ImageSize image, expected;
  };
  // One factor serves both sides and never exceeds 1. For 300 x 64 it is 144 / 300 = 0.48, and 64
  // * 0.48 = 30.72 rounds to 31. For 10 x 2000 the width would be 0.32 and is held at 1, while an
  // empty image stays 0 x 0.
  const Case cases[] = {
      {{1440, 640}, {144, 64}}, {{100, 50}, {100, 50}}, {{2000, 10}, {144, 1}},
      {{10, 2000}, {1, 64}},    {{144, 64}, {144, 64}}, {{0, 0}, {0, 0}},
      {{300, 64}, {144, 31}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fit_image_within(c.image, {144, 64}), c.expected) << c.image.width << "x" << c.image.height;
  }
}

}  // namespace
}  // namespace rararodar
