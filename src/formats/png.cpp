/*
 * Decodes PNG bytes to tightly packed BGRA8 images and encodes such images again, using libspng.
 * decode_png_to_bgra8 opens the file through open_png, applies the size limits to the header,
 * decodes to grey or RGBA and reorders the bytes before make_bgra8_image builds the result.
 * Encoding runs the other way on a copy of the pixels. The library context is owned by a smart
 * pointer, so early returns release it.
 */
#include "formats/png.h"

#include "formats/pixel_conversion.h"

#include <spng.h>

#include <cstdlib>
#include <limits>
#include <memory>

namespace rararodar {
namespace {

bool has_transparency_chunk(spng_ctx* context) {
  // libspng returns 0 only when it has such a chunk to give; every other result counts as no
  // transparency.
  spng_trns trns{};
  return spng_get_trns(context, &trns) == 0;
}

}  // namespace

// The context reads from bytes without copying them, so they must stay alive and unchanged as long
// as the returned OpenedPng is used.
std::optional<OpenedPng> open_png(std::span<const std::byte> bytes, std::size_t chunk_limit, PngChecksums checksums) {
  SpngContext context(spng_ctx_new(0));
  if (!context) return std::nullopt;
  // The two actions are for critical and ancillary chunks, so a wrong checksum in either kind is
  // an error. It has to be set before the header call starts reading chunks.
  if (checksums == PngChecksums::Strict) spng_set_crc_action(context.get(), SPNG_CRC_ERROR, SPNG_CRC_ERROR);
  if (spng_set_chunk_limits(context.get(), chunk_limit, chunk_limit) != 0) return std::nullopt;
  if (spng_set_png_buffer(context.get(), bytes.data(), bytes.size()) != 0) return std::nullopt;
  spng_ihdr header{};
  if (spng_get_ihdr(context.get(), &header) != 0) return std::nullopt;
  return OpenedPng{std::move(context), header};
}

std::expected<Bgra8Image, PngImageError> decode_png_to_bgra8(std::span<const std::byte> bytes, std::uint64_t max_pixels,
                                                             std::uint64_t max_pixel_bytes) {
  auto png = open_png(bytes, PNG_DECODER_MEMORY_LIMIT);
  if (!png) return std::unexpected(PngImageError::BadHeader);
  spng_ctx* context = png->context.get();
  const spng_ihdr& header = png->header;

  // Widening first keeps the product exact: 100,000 by 100,000 is 10,000,000,000, too much for 32
  // bits. PNG sides stay below 2^31, so the later multiplication by 4 fits in 64 bits as well.
  const std::uint64_t pixel_count = std::uint64_t{header.width} * header.height;
  if (pixel_count == 0 || pixel_count > max_pixels || pixel_count * 4 > max_pixel_bytes) {
    return std::unexpected(PngImageError::TooLarge);
  }
  // The checks above bound only the product, so a very wide but low image needs its own test.
  if (header.width > MAX_IMAGE_WIDTH) return std::unexpected(PngImageError::TooLarge);

  // Plain grey decodes to one byte per pixel; everything else (colour, alpha, transparency) to RGBA.
  const bool plain_gray =
      header.color_type == SPNG_COLOR_TYPE_GRAYSCALE && header.bit_depth <= 8 && !has_transparency_chunk(context);
  const int format = plain_gray ? SPNG_FMT_G8 : SPNG_FMT_RGBA8;
  std::size_t frame_bytes = 0;
  if (spng_decoded_image_size(context, format, &frame_bytes) != 0) return std::unexpected(PngImageError::BadFrame);
  // A grey frame is a quarter of the final size; the four-byte size was already held to the limit
  // above.
  if (frame_bytes == 0 || frame_bytes > max_pixel_bytes) return std::unexpected(PngImageError::TooLarge);

  std::vector<std::byte> frame(frame_bytes);
  // The TRNS flag turns a transparency chunk into alpha values; without it those pixels would come
  // out opaque.
  if (spng_decode_image(context, frame.data(), frame.size(), format, SPNG_DECODE_TRNS) != 0) {
    return std::unexpected(PngImageError::BadFrame);
  }

  std::vector<std::byte> pixels;
  if (plain_gray) {
    if (frame.size() != pixel_count) return std::unexpected(PngImageError::InvalidImage);
    pixels.reserve(pixel_count * 4);
    gray_to_bgra8(pixels, frame);
  } else {
    // Swapping in place and then moving avoids a second full-size buffer.
    swap_red_blue(frame);
    pixels = std::move(frame);
  }
  if (pixels.size() != pixel_count * 4) return std::unexpected(PngImageError::InvalidImage);
  auto image = make_bgra8_image(std::move(pixels), header.width, header.height, header.width * 4,
                                std::string(BGRA8_IMAGE_FORMAT), max_pixel_bytes);
  if (!image) return std::unexpected(PngImageError::InvalidImage);
  return std::move(*image);
}

std::expected<Bgra8Image, PngImageError> decode_png_image(std::span<const std::byte> bytes,
                                                          std::uint64_t max_pixel_bytes) {
  // No separate pixel limit: the byte limit alone bounds the count at a quarter of
  // max_pixel_bytes.
  return decode_png_to_bgra8(bytes, std::numeric_limits<std::uint64_t>::max(), max_pixel_bytes);
}

std::expected<std::vector<std::byte>, PngImageError> encode_png_image(const Bgra8Image& image) {
  const auto failed = [] { return std::unexpected(PngImageError::NotEncodable); };
  const std::uint64_t row_bytes = std::uint64_t{image.width()} * 4;
  if (image.stride() != row_bytes || image.pixels().size() != row_bytes * image.height()) return failed();

  // The image is const and the swap works in place, so the encoder gets its own copy in RGBA
  // order.
  std::vector<std::byte> rgba = image.pixels();
  swap_red_blue(rgba);

  SpngContext context(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!context) return failed();
  spng_ihdr header{};
  header.width = image.width();
  header.height = image.height();
  header.bit_depth = 8;
  header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  if (spng_set_option(context.get(), SPNG_ENCODE_TO_BUFFER, 1) != 0 || spng_set_ihdr(context.get(), &header) != 0 ||
      spng_encode_image(context.get(), rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) != 0) {
    return failed();
  }
  std::size_t length = 0;
  int error = 0;
  // The finished buffer passes to the caller, who releases it with free. It is copied into the
  // vector first, and free accepts the null pointer of the failure path.
  void* buffer = spng_get_png_buffer(context.get(), &length, &error);
  if (buffer == nullptr || error != 0) {
    std::free(buffer);
    return failed();
  }
  const auto* bytes = static_cast<const std::byte*>(buffer);
  std::vector<std::byte> png(bytes, bytes + length);
  std::free(buffer);
  return png;
}

}  // namespace rararodar
