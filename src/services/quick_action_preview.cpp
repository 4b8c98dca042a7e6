#include "services/quick_action_preview.h"

#include <algorithm>
#include <string_view>

#include "store/clipboard_content_description.h"
#include "transform/html_extraction.h"

namespace rararodar {
namespace {

std::string html_fragment_text(const CfHtml& html) {
  const std::string& document = html.document();
  const uint64_t start = std::min<uint64_t>(html.start_fragment(), document.size());
  const uint64_t end = std::clamp<uint64_t>(html.end_fragment(), start, document.size());
  return extract_html_text(std::string_view(document).substr(start, end - start));
}

std::string kind_text(const ClipboardDataKinds& kinds) {
  std::string text;
  auto add = [&text](std::string_view part) {
    if (!text.empty()) text += " + ";
    text += part;
  };
  if (kinds.text) add("テキスト");
  if (kinds.html) add("HTML");
  if (kinds.image) add("画像");
  if (kinds.file_paths) add("ファイル");
  return text;
}

std::string title_of(const ClipboardData& content) {
  if (content.text()) {
    if (auto line = one_line_preview(*content.text(), QUICK_ACTION_TITLE_LIMIT)) return *line;
  }
  if (content.html()) {
    if (auto line = one_line_preview(html_fragment_text(*content.html()), QUICK_ACTION_TITLE_LIMIT)) return *line;
  }
  if (content.image())
    return "画像 " + std::to_string(content.image()->width()) + " × " + std::to_string(content.image()->height());
  if (!content.file_paths().empty()) {
    auto names = file_path_texts(content.file_paths());
    std::string first = one_line_preview(names.front(), QUICK_ACTION_TITLE_LIMIT).value_or("");
    if (names.size() == 1) return first;
    return first + " ほか " + std::to_string(names.size() - 1) + " 件";
  }
  return {};
}

}  // namespace

std::optional<QuickActionPreview> build_quick_action_preview(const ClipboardData& content,
                                                             const QuickActionSettings& settings) {
  if (!settings.enabled) return std::nullopt;
  const ClipboardDataKinds kinds = clipboard_data_kinds(content);
  const bool wanted = (settings.text && (kinds.text || kinds.html)) || (settings.image && kinds.image) ||
                      (settings.files && kinds.file_paths);
  if (!wanted) return std::nullopt;
  QuickActionPreview preview{title_of(content), std::nullopt, kind_text(kinds)};
  if (settings.image && content.image()) preview.image = content.image();
  return preview;
}

}  // namespace rararodar
