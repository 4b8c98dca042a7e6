#pragma once

#include "formats/bgra8_image.h"
#include "store/history_thumbnail.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rararodar {

inline constexpr uint32_t kPagePreviewBox = 2048;
inline constexpr uint32_t kSmallPreviewWidth = 144;
inline constexpr uint32_t kSmallPreviewHeight = 64;

// Nearest-neighbour copy of the image fitted into the box, never enlarged; an image without pixels
// gives an empty result.
RgbaImage scale_image_preview(const Bgra8Image& image, uint32_t box_width, uint32_t box_height);

}  // namespace rararodar
