#pragma once

// PNG to and from BGRA8. Decoding checks limits from the header before any pixel buffer is allocated. Palettes, low bit
// depths and transparency chunks are expanded and 16-bit samples are cut to 8 bits; only the first frame is
// decoded.

#include "formats/bgra8_image.h"

#include <spng.h>

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace rararodar {

enum class PngImageError : std::uint8_t {
  BadHeader,     // the signature or header chunk cannot be read
  TooLarge,      // no pixels, or more pixels or bytes than allowed
  BadFrame,      // the image data cannot be decoded
  InvalidImage,  // the decoded result is not a usable image
  NotEncodable,  // (encoding) rows with padding, or the encoder failed
};

struct SpngContextFree {
  void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
using SpngContext = std::unique_ptr<spng_ctx, SpngContextFree>;

enum class PngChecksums : std::uint8_t { Default, Strict };

struct OpenedPng {
  SpngContext context;
  spng_ihdr header;
};

// The one decoder set-up: a context over `bytes` with chunk limits, checksum handling and the header read.
// Nothing when the context cannot be made or the signature or header chunk cannot be read.
std::optional<OpenedPng> open_png(std::span<const std::byte> bytes, std::size_t chunk_limit,
                                  PngChecksums checksums = PngChecksums::Default);

// Decoder memory limit for chunks (the clipboard's image limit).
inline constexpr std::size_t PNG_DECODER_MEMORY_LIMIT = 64 * 1024 * 1024;

[[nodiscard]] std::expected<Bgra8Image, PngImageError> decode_png_to_bgra8(std::span<const std::byte> bytes,
                                                                           std::uint64_t max_pixels,
                                                                           std::uint64_t max_pixel_bytes);

// The clipboard's "PNG" format.
[[nodiscard]] std::expected<Bgra8Image, PngImageError> decode_png_image(std::span<const std::byte> bytes,
                                                                        std::uint64_t max_pixel_bytes);

// One 8-bit RGBA PNG of the image; an image whose rows carry padding is refused.
[[nodiscard]] std::expected<std::vector<std::byte>, PngImageError> encode_png_image(const Bgra8Image& image);

}  // namespace rararodar
