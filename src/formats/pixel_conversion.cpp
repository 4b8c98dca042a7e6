/*
 * Converts pixel bytes to the four-byte layout with blue first, either by appending or in place.
 */
#include "formats/pixel_conversion.h"

#include <utility>

namespace rararodar {

void gray_to_bgra8(std::vector<std::byte>& out, std::span<const std::byte> gray) {
  const std::size_t start = out.size();
  // Resizing may move the storage, so gray must not view out.
  out.resize(start + 4 * gray.size());
  std::byte* pixel = out.data() + start;
  for (std::byte g : gray) {
    pixel[0] = g;
    pixel[1] = g;
    pixel[2] = g;
    pixel[3] = std::byte{255};
    pixel += 4;
  }
}

void swap_red_blue(std::span<std::byte> pixels) {
  // An incomplete pixel at the end stays untouched.
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
}

}  // namespace rararodar
