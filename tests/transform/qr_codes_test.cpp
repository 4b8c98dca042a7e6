/*
 * Checks QR codes in both directions: text rendered to an image and a PNG, and text read back from
 * an image. Sizes are verified by arithmetic, since a symbol is ten pixels per module plus 40
 * pixels of white on each side. Reading is tried first on our own symbols; then zbarimg reads ours
 * and we read those of qrencode, so an error shared by our writer and reader cannot hide. The last
 * two tests need those programs on the machine and fail without them.
 */
#include "transform/qr_codes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "transform/png_codec.h"
#include "transform/test_images.h"
#include "support/temp_folder.h"

namespace rararodar {
namespace {

namespace fs = std::filesystem;
using test::load_png_file;
using test::read_text_file;
using test::run_program;

// 64 MiB, the largest image in bytes that rendering may produce here. The biggest symbol, 1850 x
// 1850 x 4 = 13,690,000 bytes, stays far below it.
constexpr uint64_t kDispatchLimit = 67108864;

// Compares all four channels, so a transparent white pixel fails too. The caller keeps the band
// inside the image, as no bounds are checked.
bool band_is_white(const Bgra8Image& image, uint32_t left, uint32_t top, uint32_t width, uint32_t height) {
  for (uint32_t y = top; y < top + height; ++y) {
    for (uint32_t x = left; x < left + width; ++x) {
      for (uint32_t c = 0; c < 4; ++c) {
        if (image.pixels()[size_t{y} * image.stride() + x * 4 + c] != std::byte{255}) return false;
      }
    }
  }
  return true;
}

TEST(RenderQrCode, DrawsModulesOfTenPixelsInsideAFortyPixelQuietZone) {
  const auto rendered = render_qr_code("A", kDispatchLimit);
  ASSERT_TRUE(rendered.has_value());
  const Bgra8Image& image = rendered->image;
  // Version 1 has 21 modules a side: 21 x 10 + 2 x 40 = 290.
  EXPECT_EQ(image.width(), 290u);
  EXPECT_EQ(image.height(), 290u);
  EXPECT_EQ(image.stride(), 290u * 4);
  EXPECT_TRUE(band_is_white(image, 0, 0, 290, 40));
  EXPECT_TRUE(band_is_white(image, 0, 250, 290, 40));
  EXPECT_TRUE(band_is_white(image, 0, 0, 40, 290));
  EXPECT_TRUE(band_is_white(image, 250, 0, 40, 290));
  // The top-left finder pattern starts with a dark module right inside the quiet zone.
  const size_t corner = size_t{40} * image.stride() + 40 * 4;
  // Blue 0 with alpha 255: the module is dark and opaque.
  EXPECT_EQ(image.pixels()[corner], std::byte{0});
  EXPECT_EQ(image.pixels()[corner + 3], std::byte{255});
  // The PNG in the result must decode to the very image returned beside it.
  EXPECT_EQ(validate_generated_png(rendered->png), image);
}

TEST(RenderQrCode, UsesLevelMInTheSmallestVersion) {
  // Version 1 holds 14 bytes at level M (17 at L, 11 at Q); the fifteenth needs version 2 (25 modules).
  EXPECT_EQ(render_qr_code(std::string(14, 'a'), kDispatchLimit)->image.width(), 290u);
  // Version 2 gives 25 x 10 + 80 = 330 pixels, and version 40 with 177 modules gives 1850.
  EXPECT_EQ(render_qr_code(std::string(15, 'a'), kDispatchLimit)->image.width(), 330u);
  // Version 40 at level M holds 2,331 bytes.
  const auto largest = render_qr_code(std::string(2331, 'a'), kDispatchLimit);
  ASSERT_TRUE(largest.has_value());
  EXPECT_EQ(largest->image.width(), 1850u);
  EXPECT_EQ(render_qr_code(std::string(2332, 'a'), kDispatchLimit), std::unexpected(QrError::DataTooLong));
}

TEST(RenderQrCode, RefusesEmptyTextAndImagesAboveTheLimit) {
  EXPECT_EQ(render_qr_code("", kDispatchLimit), std::unexpected(QrError::EmptyText));
  // The limit is inclusive: 336,400 bytes are needed, one less is refused and exactly that many
  // pass.
  EXPECT_EQ(render_qr_code("A", 290 * 290 * 4 - 1), std::unexpected(QrError::ImageTooLarge));
  EXPECT_TRUE(render_qr_code("A", 290 * 290 * 4).has_value());
  EXPECT_EQ(to_transformation_error(QrError::DataTooLong), TransformationError::rejected("qr_data_too_long"));
  EXPECT_EQ(to_transformation_error(QrError::EmptyText), TransformationError::rejected("empty_qr_text"));
  EXPECT_EQ(to_transformation_error(QrError::ImageTooLarge), TransformationError::input_too_large());
}

TEST(ReadQrCode, ReadsWhatItRendered) {
  // Covers a single character, URL punctuation, multi-byte UTF-8 and a line feed, which must all
  // survive unchanged.
  for (const std::string text : {"A", "https://example.com/?q=1&r=2", "日本語のテキスト ✓", "line one\nline two"}) {
    const auto rendered = render_qr_code(text, kDispatchLimit);
    ASSERT_TRUE(rendered.has_value()) << text;
    EXPECT_EQ(read_qr_code(rendered->image), text);
  }
}

TEST(ReadQrCode, FindsNothingInAPlainImage) {
  EXPECT_EQ(read_qr_code(test::solid_image(200, 200, 255, 255, 255, 255)),
            std::unexpected(QrError::NotFound));
}

// An independent decoder reads our symbols.
TEST(ReadQrCode, ZbarReadsOurSymbols) {
  const test::TempFolder scratch("qr-codes-zbar");
  const fs::path& folder = scratch.path();
  for (const std::string text : {"Hello, clipboard 123", "日本語のテキスト"}) {
    const auto rendered = render_qr_code(text, kDispatchLimit);
    ASSERT_TRUE(rendered.has_value());
    const fs::path png = folder / "ours.png";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before zbarimg opens it.
    std::ofstream(png, std::ios::binary)
        .write(reinterpret_cast<const char*>(rendered->png.data()), static_cast<std::streamsize>(rendered->png.size()));
    const fs::path out = folder / "zbar.txt";
    ASSERT_EQ(run_program({"zbarimg", "--quiet", "--raw", png.string()}, out), 0) << "zbarimg found no symbol";
    // With --raw zbarimg prints only the text, followed by a line feed.
    EXPECT_EQ(read_text_file(out), text + "\n");
  }
  fs::remove_all(folder);
}

// We read symbols made by an independent encoder, also with several symbols in one image.
TEST(ReadQrCode, ReadsSymbolsOfAnotherEncoder) {
  const test::TempFolder scratch("qr-codes-qrencode");
  const fs::path& folder = scratch.path();
  const fs::path png = folder / "theirs.png";
  const std::string text = "Made elsewhere: 日本語 & more";
  // The modules are 4 pixels wide here, so reading cannot depend on our own size of ten. No shell
  // is involved, so the & in the text needs no quoting.
  ASSERT_EQ(run_program({"qrencode", "--8bit", "--size=4", "--margin=4", "--output=" + png.string(), text}), 0);
  const Bgra8Image theirs = load_png_file(png);
  EXPECT_EQ(read_qr_code(theirs), text);

  // The canvas is three symbols wide with copies in the first and last third, which leaves a white
  // gap of one symbol between them.
  const Bgra8Image pair = test::paste(
      test::paste(test::solid_image(theirs.width() * 3, theirs.height(), 255, 255, 255, 255),
                            theirs, 0, 0),
      theirs, theirs.width() * 2, 0);
  // Both symbols hold the same text, so the answer does not depend on which one is read.
  EXPECT_EQ(read_qr_code(pair), text);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace rararodar
