#include "transform/content_action_suggestion.h"

#include "common/json.h"
#include "common/text_trim.h"
#include "transform/json_text_format.h"

namespace rararodar {
namespace {

// Deeper nesting than the formatter accepts is not offered as JSON: it could not be formatted anyway.
bool is_json_value(std::string_view trimmed) {
  JsonReadOptions options;
  options.max_bytes = trimmed.size();
  options.max_depth = kMaxJsonFormatDepth;
  return !trimmed.empty() && read_json(trimmed, options).has_value();
}

bool is_web_address(std::string_view trimmed) {
  return trimmed.starts_with("https://") || trimmed.starts_with("http://");
}

enum class ContentKind { image, html, files, text, none };

ContentKind leading_kind(const ClipboardData& content) {
  if (content.image()) return ContentKind::image;
  if (content.html()) return ContentKind::html;
  if (!content.file_paths().empty()) return ContentKind::files;
  if (content.text()) return ContentKind::text;
  return ContentKind::none;
}

}  // namespace

std::optional<std::string_view> suggest_content_action(const ClipboardData& content) {
  switch (leading_kind(content)) {
    case ContentKind::image:
      return "image.text.ocr";
    case ContentKind::html:
      return "html.text.extract";
    case ContentKind::files:
      return "file.name";
    case ContentKind::none:
      return std::nullopt;
    case ContentKind::text:
      break;
  }
  const std::string_view trimmed = trim_unicode_whitespace(*content.text());
  if (is_json_value(trimmed)) return "text.json.format";
  if (is_web_address(trimmed)) return "url.open";
  return std::nullopt;
}

std::optional<std::string_view> detect_content_actions(std::string_view id, const ClipboardData* content) {
  if (content == nullptr) return std::nullopt;
  const ContentKind kind = leading_kind(*content);
  if (kind == ContentKind::image) {
    if (id == "image.save") return "画像を検出しました。PNG保存できます";
    if (id == "image.text.ai" || id == "image.text.ocr") return "画像を検出しました。文字認識できます";
    return std::nullopt;
  }
  if (kind == ContentKind::html) {
    if (id == "html.text.extract") return "HTMLを検出しました。表示テキストを抽出できます";
    if (id == "html.browser.preview") return "既定の外部ブラウザーで安全なHTMLプレビューを表示できます";
    return std::nullopt;
  }
  // File paths hide no text hint: both may show.
  if (id == "file.name") {
    return content->file_paths().empty() ? std::nullopt : std::optional<std::string_view>("file pathを検出しました");
  }
  if (!content->text()) return std::nullopt;
  const std::string_view trimmed = trim_unicode_whitespace(*content->text());
  if (id == "text.json.format" && is_json_value(trimmed)) return "JSON形式を検出しました";
  if (id == "url.open" && is_web_address(trimmed)) return "HTTP(S) URLを検出しました";
  return std::nullopt;
}

}  // namespace rararodar
