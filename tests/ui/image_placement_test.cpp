#include "ui/image_placement.h"

#include <gtest/gtest.h>

namespace rararodar {
namespace {

TEST(ImagePlacement, ContainAndCoverInASquare) {
  struct Case {
    const char* name;
    QSizeF image;
    ImageFit fit;
    QRectF source, target;
  };
  const QSizeF box(26, 26);
  const Case cases[] = {
      {"square contain", {96, 96}, ImageFit::contain, {0, 0, 96, 96}, {0, 0, 26, 26}},
      {"landscape contain leaves bands above and below", {96, 48}, ImageFit::contain, {0, 0, 96, 48}, {0, 6.5, 26, 13}},
      {"landscape cover crops the sides", {96, 48}, ImageFit::cover, {24, 0, 48, 48}, {0, 0, 26, 26}},
      {"portrait cover crops top and bottom", {40, 100}, ImageFit::cover, {0, 30, 40, 40}, {0, 0, 26, 26}},
      {"small image is enlarged to cover", {10, 5}, ImageFit::cover, {2.5, 0, 5, 5}, {0, 0, 26, 26}},
      {"no pixels", {0, 0}, ImageFit::cover, {}, {}},
  };
  for (const auto& c : cases) {
    const ImagePlacement placement = place_image(c.image, box, c.fit);
    EXPECT_EQ(placement.source, c.source) << c.name;
    EXPECT_EQ(placement.target, c.target) << c.name;
  }
  EXPECT_TRUE(place_image({96, 96}, {0, 26}, ImageFit::contain).target.isEmpty()) << "a box without room";
}

}  // namespace
}  // namespace rararodar
