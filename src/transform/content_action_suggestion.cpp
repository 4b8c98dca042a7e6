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

}  // namespace

ContentActionFacts content_action_facts(const ClipboardData& content) {
  ContentActionFacts facts;
  facts.image = content.image().has_value();
  facts.html = content.html().has_value();
  facts.file_paths = !content.file_paths().empty();
  facts.text = content.text().has_value();
  // The text tests matter only when neither an image nor HTML hides them.
  if (facts.text && !facts.image && !facts.html) {
    const std::string_view trimmed = trim_unicode_whitespace(*content.text());
    facts.json_text = is_json_value(trimmed);
    facts.web_address = is_web_address(trimmed);
  }
  return facts;
}

std::optional<std::string_view> suggest_content_action(const ContentActionFacts& facts) {
  if (facts.image) return "image.text.ai";
  if (facts.html) return "html.text.extract";
  if (facts.file_paths) return "path.name.extract";
  if (facts.json_text) return "text.json.format";
  if (facts.web_address) return "text.url.open";
  return std::nullopt;
}

std::optional<std::string_view> suggest_content_action(const ClipboardData& content) {
  return suggest_content_action(content_action_facts(content));
}

std::optional<std::string_view> detect_content_actions(std::string_view id, const ContentActionFacts* facts) {
  if (facts == nullptr) return std::nullopt;
  if (facts->image) {
    if (id == "image.save") return "画像を検出しました。PNG保存できます";
    if (id == "image.text.ai") return "画像を検出しました。文字認識できます";
    return std::nullopt;
  }
  if (facts->html) {
    if (id == "html.text.extract") return "HTMLを検出しました。表示テキストを抽出できます";
    if (id == "html.browser.preview") return "既定の外部ブラウザーで安全なHTMLプレビューを表示できます";
    return std::nullopt;
  }
  // File paths hide no text hint: both may show.
  if (id == "path.name.extract" && facts->file_paths) return "file pathを検出しました";
  if (id == "text.json.format" && facts->json_text) return "JSON形式を検出しました";
  if (id == "text.url.open" && facts->web_address) return "HTTP(S) URLを検出しました";
  return std::nullopt;
}

std::optional<std::string_view> detect_content_actions(std::string_view id, const ClipboardData* content) {
  if (content == nullptr) return std::nullopt;
  const ContentActionFacts facts = content_action_facts(*content);
  return detect_content_actions(id, &facts);
}

}  // namespace rararodar
