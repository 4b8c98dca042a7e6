/*
 * Checks how clipboard content reaches the transform page's properties and its preview. Content is
 * assembled by content_of, handed to load_transform_page_content, show_content_preview or
 * show_clipboard_preview, and the result is read back through the page's getters.
 * build_preview_model is driven directly with plain strings for the JSON, Markdown and colour
 * previews. Several tests make a series of calls on one page on purpose, so a value left over from
 * an earlier call would fail a later expectation; the order of those calls matters.
 */
#include "ui/transform_page_content.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include "formats/cf_html.h"
#include "ui/home_page.h"

namespace rararodar {
namespace {

// Sets every byte to 0x40, so blue, green, red and alpha are all equal in each pixel. Rows have no
// padding: the stride is width * 4. The cast to size_t comes first so that the product is not
// computed in 32 bits.
Bgra8Image solid_image(uint32_t width, uint32_t height) {
  std::vector<std::byte> pixels(static_cast<size_t>(width) * height * 4, std::byte(0x40));
  auto image = make_bgra8_image(std::move(pixels), width, height, width * 4, std::string(BGRA8_IMAGE_FORMAT), UINT64_MAX);
  EXPECT_TRUE(image.has_value());
  return std::move(*image);
}

ClipboardData content_of(std::optional<std::string> text, bool html, std::optional<Bgra8Image> image,
                         std::vector<std::string> paths, size_t unknown = 0) {
  std::optional<CfHtml> cf_html;
  if (html) cf_html = *build_cf_html_document("<i>frag</i>", 8388608);
  std::vector<UnknownFormatSummary> formats;
  // The ids differ (49000, 49001, ...) while the name stays the same, so a count of 3 means three
  // entries and not three names.
  for (size_t i = 0; i < unknown; ++i) formats.push_back({static_cast<uint32_t>(49000 + i), "format-x", 0, std::nullopt});
  auto data = assemble_clipboard_data(std::move(text), std::move(cf_html), std::move(image), std::move(paths),
                                      std::move(formats));
  EXPECT_TRUE(data.has_value());
  return std::move(*data);
}

// The page keeps a pointer to properties, so properties must stay declared first: members are
// built in this order and destroyed in reverse.
class TransformPageContent : public testing::Test {
 protected:
  HomePageProperties properties;
  HomePage page{&properties};
};

TEST_F(TransformPageContent, LoadSetsChipsSummaryAndLeadingFormat) {
  struct Case {
    ClipboardData content;
    std::string summary;
    std::string format;
    std::string page_text;
  };
  // The summary names the kinds present, while the format is the one previewed first: HTML or an
  // image goes ahead of text, as "Text + Image" with "image" shows.
  const std::vector<Case> cases{
      {content_of("hi", true, std::nullopt, {}), "Text + HTML", "html", "hi"},
      {content_of("hi", false, solid_image(4, 4), {}), "Text + Image", "image", "hi"},
      {content_of(std::nullopt, false, std::nullopt, {"C:\\a.txt"}), "Files", "files", ""},
      {content_of(std::nullopt, false, std::nullopt, {}, 2), "Other", "other", ""},
      {content_of("plain", false, std::nullopt, {}), "Text", "text", "plain"},
  };
  for (const Case& c : cases) {
    // The two cases without text expect an empty page text, which holds only if the load clears
    // this value.
    page.set_transform_input_text("stale");
    load_transform_page_content(page, c.content);
    const ClipboardDataKinds kinds = clipboard_data_kinds(c.content);
    EXPECT_EQ(page.get_clipboard_formats_text(), c.summary);
    EXPECT_EQ(page.get_preview_format(), c.format) << c.summary;
    EXPECT_EQ(page.get_clipboard_has_text(), kinds.text);
    EXPECT_EQ(page.get_clipboard_has_html(), kinds.html);
    EXPECT_EQ(page.get_clipboard_has_image(), kinds.image);
    EXPECT_EQ(page.get_clipboard_has_files(), kinds.file_paths);
    EXPECT_EQ(page.get_transform_input_text(), c.page_text);
    EXPECT_TRUE(page.get_transform_input_from_clipboard());
    EXPECT_TRUE(page.get_clipboard_loaded());
  }
}

// Loaded for a hidden window, the content is the page's at once (a hotkey's transformation takes it) while the
// preview stays as it was until show_content_preview builds it, as a shown load would have.
TEST_F(TransformPageContent, ADeferredPreviewIsBuiltOnlyAtShow) {
  // This load builds its preview at once and leaves the format at "text", the value that must
  // survive the deferred load below.
  load_transform_page_content(page, content_of("first copy", false, std::nullopt, {}));
  const ClipboardData later = content_of("hi", false, solid_image(4, 4), {});
  load_transform_page_content(page, later, ContentPreview::Deferred);
  EXPECT_EQ(page.get_transform_input_text(), "hi");
  EXPECT_TRUE(page.get_clipboard_has_image());
  EXPECT_EQ(page.get_clipboard_formats_text(), "Text + Image");
  EXPECT_EQ(page.get_preview_format(), "text");
  EXPECT_FALSE(page.get_preview_image_available());

  show_content_preview(page, later);
  // A second page loaded in one step is the reference: deferring and then showing must end in the
  // same preview.
  HomePageProperties built_properties;
  HomePage built{&built_properties};
  load_transform_page_content(built, later);
  EXPECT_EQ(page.get_preview_format(), built.get_preview_format());
  EXPECT_EQ(page.get_preview_text(), built.get_preview_text());
  EXPECT_EQ(page.get_preview_detail_text(), built.get_preview_detail_text());
  EXPECT_TRUE(page.get_preview_image_available());
}

TEST_F(TransformPageContent, FormatPreviewsWriteBodySummaryAndImage) {
  const ClipboardData content =
      content_of("t", true, solid_image(4000, 1000), {"C:\\x\\one.txt", "C:\\x\\two.txt", "C:\\", "C:\\four"}, 3);

  // The text reports the source size and its 4000 * 1000 * 4 = 16000000 bytes, while the preview
  // image is scaled to 2048 wide. The 4:1 ratio is kept, which gives 512 rows.
  show_clipboard_preview(page, content, "image");
  EXPECT_EQ(page.get_preview_text(), "Image 4000 × 1000");
  EXPECT_EQ(page.get_preview_detail_text(), "16000000 bytes, image/bgra8");
  EXPECT_TRUE(page.get_preview_image_available());
  EXPECT_EQ(page.get_preview_image().size(), QSize(2048, 512));
  // Colour stays 0x40 beside alpha 0x40, so the pixels count as straight alpha. Taken as
  // premultiplied, they would read back as 0xFF.
  EXPECT_EQ(page.get_preview_image().pixelColor(0, 0), QColor(0x40, 0x40, 0x40, 0x40));

  show_clipboard_preview(page, content, "files");
  // Only the first three paths are spelled out; the detail line still counts all four.
  EXPECT_EQ(page.get_preview_text(), "C:\\x\\one.txt, C:\\x\\two.txt, C:\\");
  EXPECT_EQ(page.get_preview_detail_text(), "4 file path(s)");
  EXPECT_FALSE(page.get_preview_image_available());
  EXPECT_TRUE(page.get_preview_image().isNull());

  show_clipboard_preview(page, content, "html");
  EXPECT_EQ(page.get_preview_format(), "html");
  // The body is the fragment alone, but the byte count below covers the whole CF_HTML document
  // around it.
  EXPECT_EQ(page.get_preview_text(), "<i>frag</i>");
  EXPECT_EQ(page.get_preview_detail_text(),
            "HTML fragment, " + std::to_string(content.html()->document().size()) + " bytes");

  show_clipboard_preview(page, content, "other");
  EXPECT_EQ(page.get_preview_text(), "Unsupported clipboard formats");
  EXPECT_EQ(page.get_preview_detail_text(), "3 unrecognized format(s)");

  // A format the content lacks only clears the three flags.
  page.set_rich_preview_available(true);
  // The content holds just text, so the message expected next is the one the "other" preview wrote
  // above.
  show_clipboard_preview(page, content_of("x", false, std::nullopt, {}), "image");
  EXPECT_EQ(page.get_preview_text(), "Unsupported clipboard formats");
  EXPECT_FALSE(page.get_rich_preview_available());
}

TEST_F(TransformPageContent, TextPreviewModelsAndTheDialogFlag) {
  // Set once and then left to build_preview_model: it stays true from JSON rows to Markdown blocks
  // and drops when a colour leaves neither.
  page.set_json_markdown_preview_visible(true);
  build_preview_model(page, "{\"a\":1}", true);
  EXPECT_EQ(page.get_preview_detail_text(), "JSON preview, 7 UTF-8 bytes");
  EXPECT_EQ(page.get_json_tree_rows().size(), 2u);
  EXPECT_TRUE(page.get_markdown_blocks().empty());
  EXPECT_TRUE(page.get_json_markdown_preview_visible()) << "an open dialog shows the new rows";
  EXPECT_TRUE(page.get_rich_preview_enabled());

  build_preview_model(page, "# a", true);
  EXPECT_TRUE(page.get_json_tree_rows().empty());
  EXPECT_EQ(page.get_markdown_blocks().size(), 1u);
  EXPECT_TRUE(page.get_json_markdown_preview_visible());

  // Hue 120 at full saturation and half lightness is pure green, hence (0, 255, 0).
  build_preview_model(page, "hsl(120,100%,50%)", true);
  EXPECT_TRUE(page.get_color_preview_available());
  EXPECT_EQ(page.get_preview_color(), QColor(0, 255, 0));
  EXPECT_FALSE(page.get_json_markdown_preview_visible()) << "no rows left: the dialog closes";

  // With the last argument false a colour string is shown as plain text, yet the rich preview is
  // still reported as available, so it can be offered.
  build_preview_model(page, "#fff", false);
  EXPECT_FALSE(page.get_color_preview_available());
  EXPECT_TRUE(page.get_rich_preview_available());
  EXPECT_EQ(page.get_preview_text(), "#fff");
  EXPECT_EQ(page.get_preview_detail_text(), "Text, 4 UTF-8 bytes");
}

}  // namespace
}  // namespace rararodar
