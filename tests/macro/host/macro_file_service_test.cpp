#include "macro/host/macro_file_service.h"

#include "formats/png.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace rararodar {
namespace {

namespace fs = std::filesystem;

Bgra8Image two_pixels() {
  std::vector<std::byte> pixels{std::byte{1}, std::byte{2}, std::byte{3}, std::byte{255},
                                std::byte{4}, std::byte{5}, std::byte{6}, std::byte{255}};
  return *make_bgra8_image(std::move(pixels), 2, 1, 8, std::string(BGRA8_IMAGE_FORMAT), 1024);
}

TEST(MacroFileService, TheImageFileIsPrivateMadeOncePerRunAndGoneWithTheRun) {
  test::TempFolder temporary("image-file");
  fs::path file;
  {
    LocalMacroFileService service(temporary.path());
    const auto first = service.clipboard_image_file(two_pixels());
    ASSERT_TRUE(first);
    file = *first;
    EXPECT_EQ(file.filename(), "clipboard.png");
    EXPECT_TRUE(file.parent_path().filename().string().starts_with("rararodar-macro-image-"));
    struct stat folder {};
    ASSERT_EQ(::lstat(file.parent_path().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    const std::string bytes = test::read_file_text(file);
    const auto decoded = decode_png_image(std::as_bytes(std::span(bytes)), 1024);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixels(), two_pixels().pixels());
    // A second call answers the same file without writing it again.
    EXPECT_EQ(service.clipboard_image_file(two_pixels()), first);
    fs::remove(file);
    EXPECT_EQ(service.clipboard_image_file(two_pixels()), std::unexpected(MacroFileError::Unavailable));
  }
  EXPECT_FALSE(fs::exists(file.parent_path()));
  EXPECT_TRUE(fs::is_empty(temporary.path()));
}

TEST(MacroFileService, WritesPassTheirCodesThrough) {
  test::TempFolder folder("file-service");
  LocalMacroFileService service(folder.path());
  const std::string text = "hello";
  EXPECT_TRUE(service.write_macro_file((folder.path() / "out.txt").string(), std::as_bytes(std::span(text))));
  EXPECT_EQ(test::read_file_text(folder.path() / "out.txt"), "hello");
  EXPECT_EQ(service.write_macro_file("out.txt", std::as_bytes(std::span(text))), std::unexpected(MacroFileError::RequestInvalid));
  EXPECT_EQ(service.write_macro_file(folder.path().string(), std::as_bytes(std::span(text))),
            std::unexpected(MacroFileError::Unavailable));
}

}  // namespace
}  // namespace rararodar
