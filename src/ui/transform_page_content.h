#pragma once

#include "clipboard/clipboard_data.h"
#include "ui/image_preview_scaling.h"
#include "ui/home_page.h"

#include <optional>
#include <string>
#include <string_view>

namespace rararodar {

// The preview of one non-text format of the content, before it reaches the page.
struct FormatPreview {
  std::string kind;
  std::string body;
  std::string summary;
  std::optional<RgbaImage> image;
};

// "html", "image", "files" or "other" when the content has that part; nothing otherwise.
std::optional<FormatPreview> build_format_preview(const ClipboardData& content, std::string_view format);

// "image", "files", "html", "text" or "other": the format the page shows first.
std::string_view leading_preview_format(const ClipboardDataKinds& kinds);
// The labels of the kinds present joined by " + ".
std::string clipboard_kind_summary(const ClipboardDataKinds& kinds);

// Page writers: the preview of one format, the text preview, and a whole new content on the page.
void show_clipboard_preview(HomePage page, const ClipboardData& content, std::string_view format);
void build_preview_model(HomePage page, std::string_view text, bool rich);
// A window that does not show the page gets the content with its preview deferred, and the preview once it
// shows the page (show_content_preview).
enum class ContentPreview : bool { Built, Deferred };
void load_transform_page_content(HomePage page, const ClipboardData& content,
                                 ContentPreview preview = ContentPreview::Built);
// The clipboard holds a copy too large to read, of `format` ("text" or "image"): the page says what it holds
// and that it is too large, and holds no content of its own.
void load_oversized_transform_page_content(HomePage page, std::string_view format);
void show_content_preview(HomePage page, const ClipboardData& content);

// A QImage over the pixels, which it takes without copying.
QImage to_qimage(RgbaImage image);

}  // namespace rararodar
