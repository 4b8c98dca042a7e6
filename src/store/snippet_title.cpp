#include "store/snippet_title.h"

#include "common/text_trim.h"
#include "common/utf.h"

namespace rararodar {

namespace {

constexpr size_t kTitleCharactersFromText = 20;

bool is_blank(std::string_view text) { return !is_valid_utf8(text) || trim_unicode_whitespace(text).empty(); }

}  // namespace

std::string shorten_snippet_title(std::string_view title, std::string_view text) {
  if (!is_blank(title)) return std::string(title);
  std::string shortened;
  size_t characters = 0;
  size_t offset = 0;
  while (offset < text.size()) {
    auto decoded = decode_utf8_at(text, offset);
    if (!decoded) break;
    if (characters == kTitleCharactersFromText) return shortened + "...";
    if (is_control_character(decoded->code_point)) {
      // The text goes on past what the title can hold.
      return trim_unicode_whitespace(shortened).empty() ? std::string(kUntitledSnippetTitle) : shortened + "...";
    }
    shortened.append(text.substr(offset, decoded->length));
    offset += decoded->length;
    ++characters;
  }
  return shortened;
}

std::string derive_snippet_title(std::string_view title, const std::optional<std::string>& text) {
  if (!is_blank(title)) return std::string(title);
  if (text && !text->empty()) return shorten_snippet_title(title, *text);
  return std::string(kUntitledSnippetTitle);
}

}  // namespace rararodar
