/*
 * Turns clipboard content into what the transform page shows: kind flags, a preview and the input
 * text. load_transform_page_content sets the flags and picks one format through
 * leading_preview_format; show_clipboard_preview then sends text to build_preview_model and other
 * formats through build_format_preview, whose result it writes to the page. When the preview was
 * deferred, show_content_preview later makes the same choice and takes the same path. Content over
 * the size limits has its own route, which writes fixed messages and empties the preview.
 */
#include "ui/transform_page_content.h"

#include "ui/text_preview_model.h"

#include <QColor>
#include <QImage>

#include <array>
#include <memory>

namespace rararodar {

// The final std::nullopt also covers "text", which show_clipboard_preview handles before it gets
// here.
std::optional<FormatPreview> build_format_preview(const ClipboardData& content, std::string_view format) {
  if (format == "html" && content.html()) {
    // The body is the extracted fragment, while the byte count is that of the whole document(), so
    // the two lengths can differ.
    return FormatPreview{"html", cf_html_fragment(*content.html()),
                         "HTML fragment, " + std::to_string(content.html()->document().size()) + " bytes", {}};
  }
  if (format == "image" && content.image()) {
    const Bgra8Image& image = *content.image();
    return FormatPreview{"image",
                         "Image " + std::to_string(image.width()) + " × " + std::to_string(image.height()),
                         std::to_string(image.pixels().size()) + " bytes, " + image.format(),
                         scale_image_preview(image, kPagePreviewBox, kPagePreviewBox)};
  }
  if (format == "files" && !content.file_paths().empty()) {
    // Whole paths: two files of the same name in different folders must not read alike.
    const std::vector<std::string> paths = file_path_texts(content.file_paths());
    std::string shown;
    // At most three paths go into the body, but the detail line counts them all: five paths give
    // "a, b, c" and "5 file path(s)".
    for (size_t i = 0; i < paths.size() && i < 3; ++i) {
      if (i > 0) shown += ", ";
      shown += paths[i];
    }
    return FormatPreview{"files", single_line_summary(shown, kSummaryCharacters),
                         std::to_string(paths.size()) + " file path(s)", {}};
  }
  if (format == "other" && !content.unknown_formats().empty()) {
    return FormatPreview{"other", "Unsupported clipboard formats",
                         std::to_string(content.unknown_formats().size()) + " unrecognized format(s)", {}};
  }
  return std::nullopt;
}

// The order matters when a copy carries several kinds: HTML with plain text beside it previews as
// "html". The returned views point at string literals, so they outlive the call.
std::string_view leading_preview_format(const ClipboardDataKinds& kinds) {
  if (kinds.image) return "image";
  if (kinds.file_paths) return "files";
  if (kinds.html) return "html";
  if (kinds.text) return "text";
  return "other";
}

std::string clipboard_kind_summary(const ClipboardDataKinds& kinds) {
  // The array order is the display order, unlike the priority in leading_preview_format: text and
  // image together give "Text + Image". No kind at all gives an empty string.
  const std::array<std::pair<bool, std::string_view>, 5> labels{{{kinds.text, "Text"},
                                                                 {kinds.html, "HTML"},
                                                                 {kinds.image, "Image"},
                                                                 {kinds.file_paths, "Files"},
                                                                 {kinds.unknown_formats, "Other"}}};
  std::string summary;
  for (const auto& [present, label] : labels) {
    if (!present) continue;
    if (!summary.empty()) summary += " + ";
    summary += label;
  }
  return summary;
}

QImage to_qimage(RgbaImage image) {
  if (image.width == 0 || image.height == 0) return {};
  // The image keeps a pointer into this buffer, so the vector must live on the heap until QImage
  // runs the cleanup function below. The buffer has to hold height rows of width * 4 bytes.
  auto* pixels = new std::vector<uint8_t>(std::move(image.pixels));
  return QImage(
      reinterpret_cast<const uchar*>(pixels->data()), static_cast<int>(image.width), static_cast<int>(image.height),
      static_cast<qsizetype>(image.width) * 4, QImage::Format_RGBA8888,
      [](void* held) { delete static_cast<std::vector<uint8_t>*>(held); }, pixels);
}

void show_clipboard_preview(HomePage page, const ClipboardData& content, std::string_view format) {
  // Cleared up front because the non-text path below does not touch these three; the text path
  // sets them again from its model.
  page.set_rich_preview_available(false);
  page.set_rich_preview_enabled(false);
  page.set_color_preview_available(false);
  if (format == "text") {
    if (content.text()) build_preview_model(page, *content.text(), true);
    return;
  }
  std::optional<FormatPreview> preview = build_format_preview(content, format);
  if (!preview) return;
  page.set_preview_format(preview->kind);
  page.set_preview_text(preview->body);
  page.set_preview_detail_text(preview->summary);
  page.set_preview_image_available(preview->image.has_value());
  // A null QImage replaces the picture of an earlier preview when this format has none.
  page.set_preview_image(preview->image ? to_qimage(std::move(*preview->image)) : QImage());
}

void build_preview_model(HomePage page, std::string_view text, bool rich) {
  TextPreviewModel model = build_text_preview(text, rich);
  page.set_preview_format("text");
  page.set_preview_text(model.text);
  page.set_preview_detail_text(model.summary);
  page.set_preview_image_available(false);
  page.set_preview_image(QImage());
  page.set_rich_preview_available(model.rich_available);
  page.set_rich_preview_enabled(model.rich_active);
  page.set_color_preview_available(model.color.has_value());
  if (model.color) page.set_preview_color(QColor(model.color->red, model.color->green, model.color->blue));
  // Must be worked out before the moves below, which leave both vectors with unspecified contents.
  const bool no_rows = model.json_rows.empty() && model.markdown_blocks.empty();
  page.set_json_tree_rows(std::move(model.json_rows));
  page.set_markdown_blocks(std::move(model.markdown_blocks));
  // This can hide the structured view but not open it; when there are rows, its visibility stays
  // as it was.
  if (no_rows) page.set_json_markdown_preview_visible(false);
}

void show_content_preview(HomePage page, const ClipboardData& content) {
  show_clipboard_preview(page, content, leading_preview_format(clipboard_data_kinds(content)));
}

void load_transform_page_content(HomePage page, const ClipboardData& content, ContentPreview preview) {
  const ClipboardDataKinds kinds = clipboard_data_kinds(content);
  page.set_clipboard_has_text(kinds.text);
  page.set_clipboard_has_html(kinds.html);
  page.set_clipboard_has_image(kinds.image);
  page.set_clipboard_has_files(kinds.file_paths);
  // Deferred skips the preview properties; the flags and the input text are still written.
  if (preview == ContentPreview::Built) show_clipboard_preview(page, content, leading_preview_format(kinds));
  page.set_clipboard_formats_text(clipboard_kind_summary(kinds));
  page.set_preview_has_content(true);
  page.set_clipboard_loaded(true);
  page.set_transform_input_from_clipboard(true);
  // Content without text writes an empty string, so input from an earlier load does not linger.
  page.set_transform_input_text(content.text() ? *content.text() : std::string());
}

void load_oversized_transform_page_content(HomePage page, std::string_view format) {
  // Anything other than "image" is reported as text.
  const bool image = format == "image";
  page.set_clipboard_has_text(false);
  page.set_clipboard_has_html(false);
  page.set_clipboard_has_image(false);
  page.set_clipboard_has_files(false);
  page.set_rich_preview_available(false);
  page.set_rich_preview_enabled(false);
  page.set_color_preview_available(false);
  page.set_preview_format(image ? "image" : "text");
  page.set_preview_text(image ? "クリップボードの画像は 64 MiB を超えているため、読み込めません。"
                              : "クリップボードのテキストは 4 MiB を超えているため、読み込めません。");
  // The limits in bytes: 64 × 1024 × 1024 = 67108864 and 4 × 1024 × 1024 = 4194304.
  page.set_preview_detail_text(image ? "Image, more than 67108864 bytes" : "Text, more than 4194304 UTF-8 bytes");
  page.set_preview_image_available(false);
  page.set_preview_image(QImage());
  page.set_json_tree_rows({});
  page.set_markdown_blocks({});
  page.set_json_markdown_preview_visible(false);
  page.set_clipboard_formats_text(image ? "Image" : "Text");
  page.set_preview_has_content(true);
  page.set_clipboard_loaded(true);
  // With this flag set, current_transform_page_input looks at the clipboard snapshot and not at
  // the empty text written next.
  page.set_transform_input_from_clipboard(true);
  page.set_transform_input_text("");
}

}  // namespace rararodar
