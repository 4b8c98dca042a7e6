#pragma once

// Device-independent bitmaps as the clipboard carries them (CF_DIB, CF_DIBV5): a BITMAPINFOHEADER,
// BITMAPV4HEADER or BITMAPV5HEADER followed by the pixel rows.

#include "formats/bgra8_image.h"

#include <cstddef>
#include <expected>
#include <span>
#include <vector>

namespace rararodar {

enum class DibError : std::uint8_t {
  BadHeader,       // too short, bad header size, planes, width, height or bit count
  BadCompression,  // a compression other than BI_RGB, BI_BITFIELDS or BI_ALPHABITFIELDS, or bit fields at 24 bits
  BadMasks,        // zero, overlapping or broken colour masks
  BadSize,         // row or image size out of range, or a wrong biSizeImage
  TooLarge,        // more output bytes than allowed
  Truncated,       // the block ends before the pixel data does
  InvalidImage,    // the image could not be made (see make_bgra8_image)
  NotEncodable,    // (encoding) not a BGRA8 image, or too large for a DIB header
};

// Rows are turned top first; BI_RGB pixels are opaque, bit-field pixels keep their alpha mask's value.
[[nodiscard]] std::expected<Bgra8Image, DibError> decode_dib(std::span<const std::byte> bytes,
                                                             std::uint64_t max_pixel_bytes);

// A 40-byte BITMAPINFOHEADER (32 bits, BI_RGB, top-down) followed by the pixels as they are.
[[nodiscard]] std::expected<std::vector<std::byte>, DibError> encode_dib(const Bgra8Image& image);

}  // namespace rararodar
