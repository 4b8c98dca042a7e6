/*
 * Encodes clipboard images as PNG and turns generated PNG bytes back into clipboard images.
 * Decoding checks the input size, the decoded size and then the pixel format before it builds the
 * image, and each failure maps to a transformation error.
 */
#include "transform/png_codec.h"

#include "formats/pixel_conversion.h"
#include "formats/png.h"

#include <spng.h>

#include <memory>

namespace rararodar {
namespace {

TransformationError invalid_png() { return TransformationError::rejected("invalid_generated_png"); }

}  // namespace

std::expected<std::vector<std::byte>, TransformationError> encode_png(const Bgra8Image& image) {
  auto png = encode_png_image(image);
  if (!png) return std::unexpected(TransformationError::rejected("png_encode_failed"));
  return std::move(*png);
}

std::expected<Bgra8Image, TransformationError> validate_generated_png(std::span<const std::byte> png) {
  if (png.size() < kMinGeneratedPngBytes || png.size() > kMaxGeneratedPngBytes) {
    return std::unexpected(TransformationError::input_too_large());
  }
  auto opened = open_png(png, kMaxGeneratedPngBytes);
  if (!opened) return std::unexpected(invalid_png());
  spng_ctx* context = opened->context.get();
  const spng_ihdr& header = opened->header;
  size_t decoded_size = 0;
  // SPNG_FMT_PNG keeps the file's own pixel format, so this size depends on its color type and bit
  // depth and is not yet known to mean four bytes per pixel.
  if (const int error = spng_decoded_image_size(context, SPNG_FMT_PNG, &decoded_size); error != 0) {
    if (error == SPNG_EOVERFLOW) return std::unexpected(TransformationError::input_too_large());
    return std::unexpected(invalid_png());
  }
  // The decoder's memory limit: a frame above it does not decode.
  if (decoded_size == 0 || decoded_size > kMaxGeneratedPixelBytes) return std::unexpected(invalid_png());
  // Allocated only after the limit check, so a header claiming a huge frame costs no memory.
  std::vector<std::byte> pixels(decoded_size);
  if (spng_decode_image(context, pixels.data(), pixels.size(), SPNG_FMT_PNG, 0) != 0) {
    return std::unexpected(invalid_png());
  }
  if (header.color_type != SPNG_COLOR_TYPE_TRUECOLOR_ALPHA || header.bit_depth != 8) {
    return std::unexpected(TransformationError::rejected("unsupported_generated_png"));
  }
  if (header.width > MAX_IMAGE_WIDTH) return std::unexpected(TransformationError::input_too_large());
  // Equality proves tightly packed four-byte pixels: 2 by 3 needs exactly 24 bytes. With the
  // decoded size limit it also keeps `width * 4` below within 32 bits.
  const uint64_t expected_bytes = uint64_t{header.width} * header.height * 4;
  if (expected_bytes == 0 || expected_bytes != pixels.size()) return std::unexpected(invalid_png());
  // PNG stores red first, the clipboard image blue first. The swap runs in place and must come
  // before the pixels are moved away.
  swap_red_blue(pixels);
  auto image = make_bgra8_image(std::move(pixels), header.width, header.height, header.width * 4,
                                std::string(BGRA8_IMAGE_FORMAT), kMaxGeneratedPixelBytes);
  if (!image) return std::unexpected(invalid_png());
  return std::move(*image);
}

}  // namespace rararodar
