/*
 * Checks the PNG encoder and the validator of generated PNGs against images built here and against
 * files that libspng makes directly. Pixels are BGRA in memory and RGBA in the file, so one test
 * reads the file with libspng alone and another goes through both conversions. Small helpers build
 * unsupported or oversized PNGs, including a hand-written header without pixel data. The
 * validator's refusals fall into three errors: a bad byte count, an unsupported pixel format, and
 * a broken or too large image.
 */
#include "transform/png_codec.h"

#include <gtest/gtest.h>
#include <spng.h>
#include <zlib.h>

#include <cstdlib>
#include <memory>

#include "transform/test_images.h"

namespace rararodar {
namespace {

// Takes ints so that character literals and hex values can be mixed in one list; std::byte has no
// implicit conversion from either.
std::vector<std::byte> bytes_of(std::initializer_list<int> values) {
  std::vector<std::byte> out;
  for (int v : values) out.push_back(std::byte(v));
  return out;
}

// A PNG of any colour type and depth, made by the library directly.
std::vector<std::byte> raw_png(uint8_t color_type, uint8_t bit_depth, uint32_t width, uint32_t height,
                               const std::vector<std::byte>& data) {
  std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> context(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
  spng_ihdr header{};
  header.width = width;
  header.height = height;
  header.bit_depth = bit_depth;
  header.color_type = color_type;
  // Must be set before encoding: it makes the library keep the PNG in a buffer that can be fetched
  // afterwards.
  spng_set_option(context.get(), SPNG_ENCODE_TO_BUFFER, 1);
  spng_set_ihdr(context.get(), &header);
  // SPNG_FMT_PNG means the data already has the header's layout, so its size must match: 2 x 1
  // truecolour at 8 bits needs 6 bytes, 1 x 1 RGBA at 16 bits needs 8.
  EXPECT_EQ(spng_encode_image(context.get(), data.data(), data.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE), 0);
  size_t length = 0;
  int error = 0;
  void* buffer = spng_get_png_buffer(context.get(), &length, &error);
  // The fetched buffer belongs to the caller, so it is copied and then released with free.
  std::vector<std::byte> png(static_cast<std::byte*>(buffer), static_cast<std::byte*>(buffer) + length);
  std::free(buffer);
  return png;
}

void put_u32(std::vector<std::byte>& out, uint32_t value) {
  // PNG stores integers with the high byte first: 13 becomes 00 00 00 0d.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::byte((value >> shift) & 0xff));
}

// Signature and an IHDR chunk alone: a header that promises a huge image with no data behind it.
std::vector<std::byte> header_only_png(uint32_t width, uint32_t height) {
  std::vector<std::byte> png = bytes_of({0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a});
  std::vector<std::byte> chunk = bytes_of({'I', 'H', 'D', 'R'});
  put_u32(chunk, width);
  put_u32(chunk, height);
  // Bit depth 8 and colour type 6 (RGBA), then compression, filter and interlace methods, all 0.
  for (int v : {8, 6, 0, 0, 0}) chunk.push_back(std::byte(v));
  // The length counts the 13 data bytes only, while the CRC also covers the chunk type. That is
  // why type and data are collected apart from the file.
  put_u32(png, 13);
  png.insert(png.end(), chunk.begin(), chunk.end());
  put_u32(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), chunk.size())));
  return png;
}

TransformationError rejected(const char* code) { return TransformationError::rejected(code); }

TEST(EncodePng, WritesRgbaWithRedAndBlueSwapped) {
  const Bgra8Image image = *make_bgra8_image(bytes_of({1, 2, 3, 4}), 1, 1, 4, "image/bgra8", 64);
  const auto png = encode_png(image);
  ASSERT_TRUE(png.has_value());

  std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> context(spng_ctx_new(0), spng_ctx_free);
  spng_set_png_buffer(context.get(), png->data(), png->size());
  spng_ihdr header{};
  ASSERT_EQ(spng_get_ihdr(context.get(), &header), 0);
  EXPECT_EQ(header.color_type, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA);
  EXPECT_EQ(header.bit_depth, 8);
  std::vector<std::byte> pixel(4);
  // Decoding in the file's own format converts nothing, so blue 1, green 2, red 3 must show up as
  // 3, 2, 1.
  ASSERT_EQ(spng_decode_image(context.get(), pixel.data(), 4, SPNG_FMT_PNG, 0), 0);
  EXPECT_EQ(pixel, bytes_of({3, 2, 1, 4}));
}

TEST(EncodePng, RefusesPaddedRows) {
  // One pixel needs 4 bytes, but the stride is 8, so each row carries 4 bytes of padding.
  const Bgra8Image padded = *make_bgra8_image(std::vector<std::byte>(16), 1, 2, 8, "image/bgra8", 64);
  EXPECT_EQ(encode_png(padded), std::unexpected(rejected("png_encode_failed")));
}

TEST(ValidateGeneratedPng, RoundTripsWhatWeEncode) {
  std::vector<std::byte> pixels;
  // The 24 values run from 0 to 161 without wrapping, so all differ and a swapped channel or row
  // would show.
  for (int i = 0; i < 3 * 2 * 4; ++i) pixels.push_back(std::byte(i * 7));
  const Bgra8Image image = *make_bgra8_image(pixels, 3, 2, 12, "image/bgra8", 1024);
  const auto decoded = validate_generated_png(*encode_png(image));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, image);
  EXPECT_EQ(decoded->stride(), 12u);
  EXPECT_EQ(decoded->format(), "image/bgra8");
}

TEST(ValidateGeneratedPng, TakesOnlyEightBitRgba) {
  EXPECT_EQ(validate_generated_png(raw_png(SPNG_COLOR_TYPE_TRUECOLOR, 8, 2, 1, std::vector<std::byte>(6))),
            std::unexpected(rejected("unsupported_generated_png")));
  EXPECT_EQ(validate_generated_png(raw_png(SPNG_COLOR_TYPE_GRAYSCALE, 8, 2, 1, std::vector<std::byte>(2))),
            std::unexpected(rejected("unsupported_generated_png")));
  EXPECT_EQ(
      validate_generated_png(raw_png(SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 16, 1, 1, std::vector<std::byte>(8))),
      std::unexpected(rejected("unsupported_generated_png")));
  EXPECT_TRUE(
      validate_generated_png(raw_png(SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8, 1, 1, std::vector<std::byte>(4))));
}

TEST(ValidateGeneratedPng, RefusesBadSizesAndBadData) {
  // Seven bytes are fewer than the 8-byte PNG signature, and too short shares its error with too
  // large.
  EXPECT_EQ(validate_generated_png(std::vector<std::byte>(7)), std::unexpected(TransformationError::input_too_large()));
  EXPECT_EQ(validate_generated_png(std::vector<std::byte>(kMaxGeneratedPngBytes + 1)),
            std::unexpected(TransformationError::input_too_large()));
  EXPECT_EQ(validate_generated_png(bytes_of({'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'})),
            std::unexpected(rejected("invalid_generated_png")));
  auto truncated = *encode_png(*make_bgra8_image(std::vector<std::byte>(400), 10, 10, 40, "image/bgra8", 400));
  // Removes the 12-byte IEND chunk and the last 8 bytes of the chunk before it.
  truncated.resize(truncated.size() - 20);
  EXPECT_EQ(validate_generated_png(truncated), std::unexpected(rejected("invalid_generated_png")));
}

TEST(ValidateGeneratedPng, RefusesAFrameAboveTheMemoryLimitBeforeDecoding) {
  // 4,097 x 4,096 RGBA is just over 64 MiB of pixels; 4,096 x 4,096 is exactly the limit but has no data.
  EXPECT_EQ(validate_generated_png(header_only_png(4097, 4096)), std::unexpected(rejected("invalid_generated_png")));
  // These pixels would take 40,000,000,000 bytes, a product that does not fit in 32 bits.
  EXPECT_EQ(validate_generated_png(header_only_png(100000, 100000)),
            std::unexpected(rejected("invalid_generated_png")));
}

}  // namespace
}  // namespace rararodar
