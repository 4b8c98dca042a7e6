/*
 * Checks how build_quick_action_preview turns clipboard content and four settings into a kind, a
 * title and an optional image. image_of and content_of assemble the mixes of text, paths, image
 * and HTML that the single test passes in. The checks cover which kind wins when several are
 * present and how titles are shortened.
 */
#include "services/quick_action_preview.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "formats/cf_html.h"

namespace rararodar {
namespace {

// The buffer is sized by stride and not by width, so rows may carry padding; a stride of 8 and two
// rows give the 16 bytes checked below.
Bgra8Image image_of(uint32_t width, uint32_t height, uint32_t stride) {
  std::vector<std::byte> pixels(static_cast<size_t>(stride) * height, std::byte(0x11));
  auto image = make_bgra8_image(std::move(pixels), width, height, stride, std::string(BGRA8_IMAGE_FORMAT), UINT64_MAX);
  EXPECT_TRUE(image.has_value());
  return std::move(*image);
}

ClipboardData content_of(std::optional<std::string> text, std::vector<std::string> paths = {}, bool image = false,
                         bool html = false) {
  std::optional<CfHtml> cf_html;
  if (html) cf_html = *build_cf_html_document("<p>Hello   <b>there</b></p>", 8388608);
  std::optional<Bgra8Image> bitmap;
  if (image) bitmap = image_of(2, 2, 8);
  auto data = assemble_clipboard_data(std::move(text), std::move(cf_html), std::move(bitmap), std::move(paths), {});
  EXPECT_TRUE(data.has_value());
  return std::move(*data);
}

TEST(QuickActionPreview, ChoosesByKindAndSettings) {
  const QuickActionSettings all{true, true, true, true};
  const auto files = build_quick_action_preview(
      content_of(std::nullopt, {"C:\\docs\\report.pdf", "C:\\b.txt", "C:\\c.txt"}), all);
  ASSERT_TRUE(files.has_value());
  EXPECT_EQ(files->text, "report.pdf and 2 more");
  EXPECT_EQ(files->kind, "FILE");
  EXPECT_FALSE(build_quick_action_preview(content_of(std::nullopt, {"C:\\a"}), {true, true, true, false}).has_value());
  // A drive root has no last path part to show, so the title falls back to a fixed word.
  EXPECT_EQ(build_quick_action_preview(content_of(std::nullopt, {"C:\\"}), all)->text, "File");

  const auto text = build_quick_action_preview(content_of(std::string(100, 'a')), all);
  ASSERT_TRUE(text.has_value());
  // Only the first 80 of the 100 characters are kept, and the dots come on top of them.
  EXPECT_EQ(text->text, std::string(80, 'a') + "...");
  EXPECT_EQ(text->kind, "TEXT");
  // Runs of white space, Unicode kinds included, become one plain space and vanish at the ends.
  // Text of white space alone still gives a preview, with an empty title.
  for (const auto& [copied, shown] : std::vector<std::pair<std::string, std::string>>{
           {" a \n\t b ", "a b"},
           {"\u3000検索\u3000\u3000結果\u3000", "検索 結果"},
           {"a\u00A0\u2003\u200Ab\u2028c", "a b c"},
           {"\u3000 \t", ""}}) {
    EXPECT_EQ(build_quick_action_preview(content_of(copied), all)->text, shown) << copied;
  }
  EXPECT_FALSE(build_quick_action_preview(content_of("a"), {false, true, true, true}).has_value());
  EXPECT_FALSE(build_quick_action_preview(content_of("a"), {true, false, true, true}).has_value());

  // Text and an image: the image wins whichever check let it through.
  const auto image = build_quick_action_preview(content_of("a", {}, true), {true, true, false, false});
  // Images are switched off here, but the text setting admits the content, and the image still
  // decides the kind.
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->kind, "IMAGE");
  EXPECT_EQ(image->text, "Image preview");
  ASSERT_TRUE(image->image.has_value());
  EXPECT_EQ(image->image->width(), 2u);
  EXPECT_EQ(image->image->stride(), 8u);
  EXPECT_EQ(image->image->pixels().size(), 16u);

  // HTML without text passes only through another check; with text it reads as HTML.
  const auto html_only = content_of(std::nullopt, {}, false, true);
  EXPECT_FALSE(build_quick_action_preview(html_only, all).has_value());
  const auto html_text = build_quick_action_preview(content_of("x  y", {}, false, true), all);
  EXPECT_EQ(html_text->kind, "HTML");
  EXPECT_EQ(html_text->text, "x y");
}

}  // namespace
}  // namespace rararodar
