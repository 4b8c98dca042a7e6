// Copies of images on a real display, stored by the real program: a Qt program's image is one image in the
// history, however many encodings Qt offers; PNGs piped through xclip in chunks are kept whole, and one
// over the image limit is reported, leaving xclip answering the next copy.
#include <gtest/gtest.h>

#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/journeys/program_journey.h"
#include "formats/png.h"
#include "support/temp_folder.h"

namespace rararodar {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

void append_be32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void append_chunk(std::string& png, const char* type, const std::string& data) {
  append_be32(png, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  png += body;
  append_be32(png, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                    static_cast<uInt>(body.size()))));
}

// An RGB PNG of noise, stored without compression, so its size is about 3 bytes a pixel.
std::string noise_png(std::uint32_t width, std::uint32_t height) {
  std::string rows;
  rows.reserve((static_cast<size_t>(width) * 3 + 1) * height);
  std::uint64_t state = 0x2545F4914F6CDD1Dull;
  for (std::uint32_t y = 0; y < height; ++y) {
    rows.push_back('\0');
    for (std::uint32_t x = 0; x < width * 3; ++x) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      rows.push_back(static_cast<char>(state >> 56));
    }
  }
  std::string compressed(compressBound(static_cast<uLong>(rows.size())), '\0');
  uLongf length = static_cast<uLongf>(compressed.size());
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(compressed.data()), &length, reinterpret_cast<const Bytef*>(rows.data()),
                      static_cast<uLong>(rows.size()), 0),
            Z_OK);
  compressed.resize(length);
  std::string header;
  append_be32(header, width);
  append_be32(header, height);
  header += std::string("\x08\x02\x00\x00\x00", 5);
  std::string png = "\x89PNG\r\n\x1a\n";
  append_chunk(png, "IHDR", header);
  append_chunk(png, "IDAT", compressed);
  append_chunk(png, "IEND", "");
  return png;
}

class ImageCopiesJourney : public ProgramJourney {
 protected:
  fs::path data_folder() const { return home_.path() / "data" / "Rararodar"; }
  fs::path history_path() const { return data_folder() / "history.json"; }
  fs::path errors_path() const { return home_.path() / "program-errors.txt"; }

  // The program, with what it writes to standard error kept in `errors_path()`, over a clipboard that holds
  // one text of ours (whatever an earlier test left there goes): the first item of the history.
  void start_program() {
    peer_ = X11TestPeer::start();
    ASSERT_NE(peer_, nullptr);
    ASSERT_TRUE(peer_->own_clipboard({{"UTF8_STRING", "before the journey"}}));
    program_ = start_child({RARARODAR_EXECUTABLE}, errors_path());
    ASSERT_TRUE(wait_for([&] { return !program_window_ids(false).empty(); }, 20s)) << "no window";
    ASSERT_TRUE(wait_for([&] { return history_items() == 1; })) << test::read_file_text(errors_path());
  }

  nlohmann::json history() {
    return nlohmann::json::parse(test::read_file_text(history_path()), nullptr, false);
  }
  size_t history_items() {
    const auto items = history();
    return items.is_array() ? items.size() : 0;
  }
  std::vector<fs::path> image_files() {
    std::vector<fs::path> files;
    if (!fs::is_directory(data_folder() / "Images")) return files;
    for (const auto& entry : fs::directory_iterator(data_folder() / "Images")) files.push_back(entry.path());
    return files;
  }
};

TEST_F(ImageCopiesJourney, AQtImageIsOneImageInTheHistoryPushesNothingOutAndIsOfferedAgain) {
  ASSERT_NO_FATAL_FAILURE(start_program());
  for (int i = 1; i <= 5; ++i) {
    ASSERT_TRUE(test::xclip_copy("older copy " + std::to_string(i)));
    ASSERT_TRUE(wait_for([&] { return history_items() == static_cast<size_t>(1 + i); })) << "copy " << i;
  }
  const size_t text_only_bytes = fs::file_size(history_path());

  // Qt offers the picture as PNG, BMP and a dozen other encodings.
  const pid_t owner = start_child({RARARODAR_QT_IMAGE_OWNER, "1920", "1080"});
  ASSERT_TRUE(wait_for([&] { return history_items() == 7; }, 30s)) << test::read_file_text(errors_path());
  stop_child(owner);
  const auto items = history();
  const auto& image = items[0]["OriginalClipboardData"];
  ASSERT_TRUE(image["ImageFilePath"].is_string()) << image.dump().substr(0, 400);
  EXPECT_TRUE(image["UnknownFormats"].is_null() || image["UnknownFormats"].empty()) << image.dump().substr(0, 400);
  // The image is its asset file; the document grows by one small item.
  EXPECT_LT(fs::file_size(history_path()), text_only_bytes + 4096);
  const auto images = image_files();
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(fs::file_size(images[0]), 54u + 1920u * 1080u * 4u);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(items[static_cast<size_t>(6 - i)]["OriginalClipboardData"]["TextData"], "older copy " + std::to_string(i));
  }

  // Copied back from the history with the keyboard, the image is on the clipboard again.
  press("ctrl+shift+alt+v");
  ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the history hotkey showed nothing";
  ASSERT_TRUE(wait_for_keys()) << "the window did not take the keys";
  press("Down");
  press("Return");
  ASSERT_TRUE(wait_for([] {
    const auto targets = test::xclip_paste("TARGETS");
    return targets && targets->find("image/bmp") != std::string::npos;
  }));
  const auto bmp = test::xclip_paste("image/bmp");
  ASSERT_TRUE(bmp.has_value());
  EXPECT_EQ(bmp->size(), 54u + 1920u * 1080u * 4u);
  std::this_thread::sleep_for(1s);  // proves that the copy back adds no item
  EXPECT_EQ(history_items(), 7u);
}

// Most programs paste a picture only as PNG: a picture copied back from the history is offered as one, with
// the pixels it was copied with, next to the BMP.
TEST_F(ImageCopiesJourney, AnImageCopiedBackFromTheHistoryIsOfferedAsAPngOfTheSamePixels) {
  ASSERT_NO_FATAL_FAILURE(start_program());
  const std::string copied = noise_png(300, 200);
  const fs::path png_file = home_.path() / "copied.png";
  std::ofstream(png_file, std::ios::binary) << copied;
  // xclip takes the clipboard in the background and returns.
  const auto xclip =
      test::run_program({"xclip", "-selection", "clipboard", "-t", "image/png", "-i", png_file.string()}, "", false, 10s);
  ASSERT_TRUE(xclip && xclip->exit_status == 0);
  ASSERT_TRUE(wait_for([&] { return history_items() == 2; }, 30s)) << test::read_file_text(errors_path());

  press("ctrl+shift+alt+v");
  ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the history hotkey showed nothing";
  ASSERT_TRUE(wait_for_keys()) << "the window did not take the keys";
  press("Down");
  press("Return");
  // xclip offers only image/png: a BMP as well means the copy back is ours.
  std::string targets;
  ASSERT_TRUE(wait_for([&] {
    targets = test::xclip_paste("TARGETS").value_or("");
    return targets.find("image/bmp\n") != std::string::npos;
  })) << targets;
  EXPECT_NE(targets.find("image/png\n"), std::string::npos) << targets;

  const auto pasted = test::xclip_paste("image/png");
  ASSERT_TRUE(pasted.has_value());
  EXPECT_TRUE(pasted->starts_with("\x89PNG\r\n\x1a\n"));
  const auto pixels = [](const std::string& png) {
    return decode_png_image(std::as_bytes(std::span(png.data(), png.size())), 64 << 20);
  };
  const auto decoded = pixels(*pasted);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_TRUE(*decoded == pixels(copied).value());
  std::this_thread::sleep_for(1s);  // proves that the copy back adds no item
  EXPECT_EQ(history_items(), 2u);
}

TEST_F(ImageCopiesJourney, PngsPipedThroughXclipInChunksAreKeptWholeAndOneOverTheLimitIsReported) {
  ASSERT_NO_FATAL_FAILURE(start_program());
  // Larger than what xclip sends at once, so it sends in chunks.
  ASSERT_TRUE(test::xclip_copy(noise_png(1000, 1000), "image/png"));
  ASSERT_TRUE(wait_for([&] { return history_items() == 2; }, 30s)) << test::read_file_text(errors_path());
  auto images = image_files();
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(fs::file_size(images[0]), 54u + 1000u * 1000u * 4u);

  // Over the 64 MiB image limit: not kept, and the user is told why.
  ASSERT_TRUE(test::xclip_copy(noise_png(4900, 4700), "image/png"));
  EXPECT_TRUE(wait_for([&] {
    return test::read_file_text(errors_path()).find("a copy was not saved to the clipboard history: the copy is "
                                                    "too large") != std::string::npos;
  }, 60s)) << test::read_file_text(errors_path());
  EXPECT_EQ(history_items(), 2u);

  // xclip was not left waiting for us: the next copy, by xclip again, is kept.
  ASSERT_TRUE(test::xclip_copy(noise_png(1200, 900), "image/png"));
  ASSERT_TRUE(wait_for([&] { return history_items() == 3; }, 30s)) << test::read_file_text(errors_path());
  images = image_files();
  ASSERT_EQ(images.size(), 2u);
  std::vector<std::uintmax_t> sizes;
  for (const auto& file : images) sizes.push_back(fs::file_size(file));
  std::ranges::sort(sizes);
  EXPECT_EQ(sizes, (std::vector<std::uintmax_t>{54u + 1000u * 1000u * 4u, 54u + 1200u * 900u * 4u}));
}

}  // namespace
}  // namespace rararodar
