/*
 * Runs real text recognition on lines drawn during the test, so it needs ImageMagick's convert and
 * both fonts on the machine. The size limit and blank input use plain filled images and skip the
 * drawing step.
 */
#include "transform/image_text_recognition.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "transform/test_images.h"
#include "support/temp_folder.h"

namespace rararodar {
namespace {

namespace fs = std::filesystem;

// One line rendered by ImageMagick in black on white.
Bgra8Image render_line(const std::string& text, const std::string& font, const fs::path& folder) {
  const fs::path png = folder / "line.png";
  // The text is one element of the argument list, so its spaces do not split it.
  const int status =
      test::run_program({"convert", "-size", "1400x140", "xc:white", "-font", font, "-pointsize", "56",
                                   "-fill", "black", "-annotate", "+30+95", text, png.string()});
  EXPECT_EQ(status, 0) << "convert failed";
  return test::load_png_file(png);
}

class ImageTextRecognition : public testing::Test {
 protected:
  void SetUp() override {
    scratch_.emplace("image-text-recognition");
    folder_ = scratch_->path();
  }
  void TearDown() override { scratch_.reset(); }
  std::optional<test::TempFolder> scratch_;
  fs::path folder_;
};

TEST_F(ImageTextRecognition, ReadsAnEnglishLine) {
  const Bgra8Image image = render_line("Clipboard history 2026", "DejaVu-Sans", folder_);
  EXPECT_EQ(recognize_image_text(image), "Clipboard history 2026");
}

TEST_F(ImageTextRecognition, ReadsAJapaneseLine) {
  // DejaVu Sans has no kana or kanji, so this line needs a font with Japanese glyphs, named by its
  // file.
  const Bgra8Image image =
      render_line("クリップボードの履歴を保存", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", folder_);
  EXPECT_EQ(recognize_image_text(image), "クリップボードの履歴を保存");
}

TEST_F(ImageTextRecognition, RefusesSidesBeyondTheEngine) {
  // Only one side is over the limit, by one pixel, and the other is 1, so the limit holds for each
  // side and not for the area.
  EXPECT_EQ(recognize_image_text(test::solid_image(kMaxOcrImageDimension + 1, 1, 255, 255, 255, 255)),
            std::unexpected(OcrError::ImageTooLarge));
  EXPECT_EQ(recognize_image_text(test::solid_image(1, kMaxOcrImageDimension + 1, 255, 255, 255, 255)),
            std::unexpected(OcrError::ImageTooLarge));
}

TEST_F(ImageTextRecognition, GivesNoTextForABlankImage) {
  // Finding nothing is a success with an empty string, not an error.
  EXPECT_EQ(recognize_image_text(test::solid_image(300, 100, 255, 255, 255, 255)), "");
}

}  // namespace
}  // namespace rararodar
