#include "ui/image_preview_scaling.h"

#include <algorithm>
#include <cmath>

namespace rararodar {

RgbaImage scale_image_preview(const Bgra8Image& image, uint32_t box_width, uint32_t box_height) {
  const uint64_t width = image.width(), height = image.height();
  if (width == 0 || height == 0 || box_width == 0 || box_height == 0) return {};
  const double scale = std::min({static_cast<double>(box_width) / static_cast<double>(width),
                                 static_cast<double>(box_height) / static_cast<double>(height), 1.0});
  const auto target = [&](uint64_t size) {
    return static_cast<uint32_t>(std::max(1.0, std::round(static_cast<double>(size) * scale)));
  };
  RgbaImage out;
  out.width = target(width);
  out.height = target(height);
  out.pixels.resize(static_cast<size_t>(out.width) * out.height * 4);
  const std::byte* source = image.pixels().data();
  uint8_t* destination = out.pixels.data();
  for (uint64_t y = 0; y < out.height; ++y) {
    const std::byte* row = source + (y * height / out.height) * image.stride();
    for (uint64_t x = 0; x < out.width; ++x, destination += 4) {
      const std::byte* pixel = row + (x * width / out.width) * 4;
      destination[0] = std::to_integer<uint8_t>(pixel[2]);
      destination[1] = std::to_integer<uint8_t>(pixel[1]);
      destination[2] = std::to_integer<uint8_t>(pixel[0]);
      destination[3] = std::to_integer<uint8_t>(pixel[3]);
    }
  }
  return out;
}

}  // namespace rararodar
