#include "services/quick_action_preview.h"

#include <string_view>
#include <vector>

#include "common/text_trim.h"
#include "common/utf.h"
#include "transform/html_extraction.h"

namespace rararodar {
namespace {

// The last component of a Windows-style path (either separator).
std::string_view file_name_of(std::string_view path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Every run of Unicode white space (the ideographic space too) becomes one space, none at either end.
std::string joined_words(std::string_view text) {
  std::string out;
  bool space_pending = false;
  for (size_t i = 0; i < text.size();) {
    const auto decoded = decode_utf8_at(text, i);
    const size_t length = decoded ? decoded->length : 1;
    if (decoded && is_unicode_whitespace(decoded->code_point)) {
      space_pending = !out.empty();
    } else {
      if (space_pending) out += ' ';
      space_pending = false;
      out.append(text.substr(i, length));
    }
    i += length;
  }
  return out;
}

std::string shortened(std::string text) {
  size_t end = 0;
  for (size_t seen = 0; end < text.size(); ++end) {
    if ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) continue;
    if (seen++ == QUICK_ACTION_TITLE_LIMIT) break;
  }
  if (end == text.size()) return text;
  text.resize(end);
  return text + "...";
}

}  // namespace

std::optional<QuickActionPreview> build_quick_action_preview(const ClipboardData& content,
                                                             const QuickActionSettings& settings) {
  const ClipboardDataKinds kinds = clipboard_data_kinds(content);
  const bool shown =
      (kinds.text && settings.text) || (kinds.image && settings.image) || (kinds.file_paths && settings.files);
  if (!settings.enabled || !shown) return std::nullopt;

  if (content.image()) return QuickActionPreview{"Image preview", content.image(), "IMAGE"};
  if (kinds.file_paths) {
    const std::vector<std::string> paths = file_path_texts(content.file_paths());
    std::string name(file_name_of(paths.front()));
    if (name.empty()) name = "File";
    if (paths.size() > 1) name += " and " + std::to_string(paths.size() - 1) + " more";
    return QuickActionPreview{std::move(name), std::nullopt, "FILE"};
  }
  const std::string text = content.text()   ? *content.text()
                           : content.html() ? extract_html_text(cf_html_fragment(*content.html()))
                                            : std::string("Preview unavailable");
  return QuickActionPreview{shortened(joined_words(text)), std::nullopt, kinds.html ? "HTML" : "TEXT"};
}

}  // namespace rararodar
