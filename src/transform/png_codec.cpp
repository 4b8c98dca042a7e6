#include "transform/png_codec.h"

#include <spng.h>

#include <cstdlib>
#include <memory>

namespace rararodar {
namespace {

struct SpngContextDeleter {
  void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
using SpngContext = std::unique_ptr<spng_ctx, SpngContextDeleter>;

void swap_red_and_blue(std::vector<std::byte>& pixels) {
  for (size_t i = 0; i + 3 < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
}

TransformationError invalid_png() { return TransformationError::rejected("invalid_generated_png"); }

}  // namespace

std::expected<std::vector<std::byte>, TransformationError> encode_png(const Bgra8Image& image) {
  const auto failed = [] { return std::unexpected(TransformationError::rejected("png_encode_failed")); };
  const uint64_t row_bytes = uint64_t{image.width()} * 4;
  if (image.stride() != row_bytes || image.pixels().size() != row_bytes * image.height()) return failed();

  std::vector<std::byte> rgba = image.pixels();
  swap_red_and_blue(rgba);

  SpngContext context(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!context) return failed();
  spng_ihdr header{};
  header.width = image.width();
  header.height = image.height();
  header.bit_depth = 8;
  header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  if (spng_set_option(context.get(), SPNG_ENCODE_TO_BUFFER, 1) != 0 ||
      spng_set_ihdr(context.get(), &header) != 0 ||
      spng_encode_image(context.get(), rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) != 0) {
    return failed();
  }
  size_t length = 0;
  int error = 0;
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

std::expected<Bgra8Image, TransformationError> validate_generated_png(std::span<const std::byte> png) {
  if (png.size() < kMinGeneratedPngBytes || png.size() > kMaxGeneratedPngBytes) {
    return std::unexpected(TransformationError::input_too_large());
  }
  SpngContext context(spng_ctx_new(0));
  if (!context) return std::unexpected(invalid_png());
  spng_ihdr header{};
  if (spng_set_chunk_limits(context.get(), kMaxGeneratedPngBytes, kMaxGeneratedPngBytes) != 0 ||
      spng_set_png_buffer(context.get(), png.data(), png.size()) != 0 || spng_get_ihdr(context.get(), &header) != 0) {
    return std::unexpected(invalid_png());
  }
  size_t decoded_size = 0;
  if (const int error = spng_decoded_image_size(context.get(), SPNG_FMT_PNG, &decoded_size); error != 0) {
    if (error == SPNG_EOVERFLOW) return std::unexpected(TransformationError::input_too_large());
    return std::unexpected(invalid_png());
  }
  // The decoder's memory limit: a frame above it does not decode.
  if (decoded_size == 0 || decoded_size > kMaxGeneratedPixelBytes) return std::unexpected(invalid_png());
  std::vector<std::byte> pixels(decoded_size);
  if (spng_decode_image(context.get(), pixels.data(), pixels.size(), SPNG_FMT_PNG, 0) != 0) {
    return std::unexpected(invalid_png());
  }
  if (header.color_type != SPNG_COLOR_TYPE_TRUECOLOR_ALPHA || header.bit_depth != 8) {
    return std::unexpected(TransformationError::rejected("unsupported_generated_png"));
  }
  if (header.width > MAX_IMAGE_WIDTH) return std::unexpected(TransformationError::input_too_large());
  const uint64_t expected_bytes = uint64_t{header.width} * header.height * 4;
  if (expected_bytes == 0 || expected_bytes != pixels.size()) return std::unexpected(invalid_png());
  swap_red_and_blue(pixels);
  auto image = make_bgra8_image(std::move(pixels), header.width, header.height, header.width * 4,
                                std::string(BGRA8_IMAGE_FORMAT), kMaxGeneratedPixelBytes);
  if (!image) return std::unexpected(invalid_png());
  return std::move(*image);
}

}  // namespace rararodar
