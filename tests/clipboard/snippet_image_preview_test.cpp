#include "clipboard/snippet_image_preview.h"

#include "support/fixture_bytes.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

namespace rararodar {
namespace {

namespace fs = std::filesystem;
using Error = SnippetImagePreviewError;
using test::bytes_of;
using test::read_fixture;

// The program's own image file: 54-byte header, 32 bits, rows top-down.
std::vector<std::byte> own_bitmap(std::int32_t width, std::int32_t height, size_t extra = 0) {
  const std::uint32_t pixels = 4u * static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(std::abs(height));
  std::vector<std::byte> file(54 + pixels + extra);
  auto put32 = [&](size_t at, std::uint32_t v) { std::memcpy(file.data() + at, &v, 4); };
  auto put16 = [&](size_t at, std::uint16_t v) { std::memcpy(file.data() + at, &v, 2); };
  file[0] = std::byte{'B'};
  file[1] = std::byte{'M'};
  put32(2, static_cast<std::uint32_t>(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(height));
  put16(26, 1);
  put16(28, 32);
  put32(34, pixels);
  for (size_t i = 54; i < 54 + pixels; ++i) file[i] = static_cast<std::byte>(i % 251);
  return file;
}

class SnippetImagePreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.emplace("preview");
    folder_ = scratch_->path();
  }
  void TearDown() override { scratch_.reset(); }

  fs::path write(const std::string& name, const std::vector<std::byte>& bytes) {
    const fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  std::expected<Bgra8Image, Error> load(const fs::path& path) {
    return load_snippet_image_preview(path, SnippetImagePreviewLimits{});
  }

  std::optional<test::TempFolder> scratch_;
  fs::path folder_;
};

TEST_F(SnippetImagePreviewTest, LoadsTheOwnBitmapAndPng) {
  const auto bitmap = own_bitmap(3, -2);
  auto image = load(write("a.bmp", bitmap));
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->width(), 3u);
  EXPECT_EQ(image->height(), 2u);
  EXPECT_EQ(image->pixels(), std::vector<std::byte>(bitmap.begin() + 54, bitmap.end()));

  auto png = load(write("b.png", read_fixture("png_palette.png")));
  ASSERT_TRUE(png.has_value());
  EXPECT_EQ(png->width(), 3u);
}

TEST_F(SnippetImagePreviewTest, FileRules) {
  EXPECT_EQ(load(folder_ / "missing.bmp").error(), Error::FileUnavailable);
  EXPECT_EQ(load(folder_).error(), Error::FileUnavailable);
  EXPECT_EQ(load(write("one", bytes_of({'B'}))).error(), Error::UnsupportedFormat);
  EXPECT_EQ(load(write("jpeg", bytes_of({0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10}))).error(), Error::UnsupportedFormat);
  EXPECT_EQ(load(write("short-png", bytes_of({137, 80, 78, 71}))).error(), Error::UnsupportedFormat);
  // 2,048 x 2,048 pixels make a file of 16 MiB + 54 bytes: too large to read.
  EXPECT_EQ(load(write("big.bmp", own_bitmap(2'048, -2'048))).error(), Error::TooLarge);
  ASSERT_EQ(::mkfifo((folder_ / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(load(folder_ / "fifo").error(), Error::FileUnavailable);
}

TEST_F(SnippetImagePreviewTest, LinksAnywhereOnTheWayAreRefused) {
  const fs::path target = write("a.bmp", own_bitmap(1, -1));
  fs::create_symlink(target, folder_ / "link.bmp");
  EXPECT_EQ(load(folder_ / "link.bmp").error(), Error::ReparsePoint);

  fs::create_directories(folder_ / "real");
  const fs::path inner = folder_ / "real" / "b.bmp";
  std::filesystem::copy_file(target, inner);
  fs::create_directory_symlink(folder_ / "real", folder_ / "linked-folder");
  EXPECT_TRUE(load(inner).has_value());
  EXPECT_EQ(load(folder_ / "linked-folder" / "b.bmp").error(), Error::ReparsePoint);

  fs::create_symlink(folder_ / "nowhere", folder_ / "dangling.bmp");
  EXPECT_EQ(load(folder_ / "dangling.bmp").error(), Error::FileUnavailable);
}

TEST(DecodePreviewBitmap, Rules) {
  struct Case {
    const char* what;
    std::vector<std::byte> file;
    std::optional<Error> error;
  };
  auto patched = [](std::vector<std::byte> file, size_t at, std::uint32_t value, size_t width = 4) {
    std::memcpy(file.data() + at, &value, width);
    return file;
  };
  const auto good = own_bitmap(2, -2);
  const std::vector<Case> cases = {
      {"good", good, std::nullopt},
      {"bottom-up", patched(good, 22, 2), Error::InvalidImage},
      {"24 bits", patched(good, 28, 24, 2), Error::InvalidImage},
      {"one extra byte", own_bitmap(2, -2, 1), Error::InvalidImage},
      {"wrong file size field", patched(good, 2, 71), Error::InvalidImage},
      {"wrong image size field", patched(good, 34, 15), Error::InvalidImage},
      {"pixel offset 58", patched(good, 10, 58), Error::InvalidImage},
      {"compressed", patched(good, 30, 3), Error::InvalidImage},
      {"shorter than a header", std::vector<std::byte>(good.begin(), good.begin() + 53), Error::InvalidImage},
      {"height INT_MIN", patched(good, 22, 0x80000000u), Error::InvalidImage},
      {"more pixels than allowed", patched(patched(good, 18, 4'097), 22, static_cast<std::uint32_t>(-4'096)),
       Error::TooLarge},
  };
  for (const auto& c : cases) {
    auto image = decode_preview_bitmap(c.file, 16'777'216, 67'108'864);
    if (c.error) {
      ASSERT_FALSE(image.has_value()) << c.what;
      EXPECT_EQ(image.error(), *c.error) << c.what;
    } else {
      EXPECT_TRUE(image.has_value()) << c.what;
    }
  }
  EXPECT_EQ(decode_preview_bitmap(good, 3, 67'108'864).error(), Error::TooLarge);
  EXPECT_EQ(decode_preview_bitmap(good, 4, 15).error(), Error::TooLarge);
}

// A PNG header claiming a size, with nothing after it: the size is refused before any decoding.
std::vector<std::byte> png_header_only(std::uint32_t width, std::uint32_t height) {
  std::vector<std::byte> file = bytes_of({137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R'});
  for (std::uint32_t v : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<std::byte>((v >> shift) & 0xFF));
  }
  for (int b : {8, 6, 0, 0, 0}) file.push_back(static_cast<std::byte>(b));
  // CRC of the IHDR chunk type and data.
  std::uint32_t crc = 0xFFFFFFFF;
  for (size_t i = 12; i < file.size(); ++i) {
    crc ^= std::to_integer<std::uint32_t>(file[i]);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  crc ^= 0xFFFFFFFF;
  for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<std::byte>((crc >> shift) & 0xFF));
  return file;
}

TEST(DecodePreviewPng, Limits) {
  EXPECT_EQ(decode_preview_png(png_header_only(4'097, 4'096), 16'777'216, 67'108'864 * 2).error(), Error::TooLarge);
  EXPECT_EQ(decode_preview_png(png_header_only(4'096, 4'096), 16'777'216, 67'108'864).error(), Error::InvalidImage);
  EXPECT_EQ(decode_preview_png(bytes_of({137, 80, 78, 71, 13, 10, 26, 10, 0}), 100, 400).error(),
            Error::InvalidImage);
  EXPECT_EQ(decode_preview_png(read_fixture("png_gray_alpha.png"), 5, 400).error(), Error::TooLarge);
  EXPECT_TRUE(decode_preview_png(read_fixture("png_gray_alpha.png"), 6, 24).has_value());
}

}  // namespace
}  // namespace rararodar
