/*
 * Builds a Bgra8Image only from pixels whose size, format and row layout agree, and names the
 * first rule broken otherwise.
 */
#include "formats/bgra8_image.h"

namespace rararodar {

using Error = ClipboardDataError;

bool bgra8_layout_consistent(std::uint64_t pixel_bytes, std::uint32_t width, std::uint32_t height,
                             std::uint32_t stride) {
  // Computed in 64 bits, since four times a large width would wrap in 32 and let too small a
  // stride pass.
  const std::uint64_t min_stride = 4ull * width;
  if (stride < min_stride || stride % 4 != 0) return false;
  // The last row's padding counts too: width 3, height 2 and stride 16 need exactly 32 bytes, not
  // 28.
  return pixel_bytes == std::uint64_t{height} * stride;
}

std::expected<Bgra8Image, ClipboardDataError> make_bgra8_image(std::vector<std::byte> pixels, std::uint32_t width,
                                                              std::uint32_t height, std::uint32_t stride,
                                                              std::string format, std::uint64_t max_pixel_bytes) {
  if (width == 0 || height == 0) return std::unexpected(Error::InvalidImageMetadata);
  if (pixels.empty() || stride == 0 || format != BGRA8_IMAGE_FORMAT) return std::unexpected(Error::InvalidImageMetadata);
  if (pixels.size() > max_pixel_bytes) return std::unexpected(Error::LimitExceeded);
  // Up to this width, a row of 4 bytes per pixel still fits a 32-bit stride.
  if (width > MAX_IMAGE_WIDTH) return std::unexpected(Error::SizeOverflow);
  if (!bgra8_layout_consistent(pixels.size(), width, height, stride)) {
    return std::unexpected(Error::InvalidImageMetadata);
  }
  return Bgra8Image(std::move(pixels), std::move(format), width, height, stride);
}

}  // namespace rararodar
