#include "app/snippets_page/snippet_form_validation.h"

#include "common/text_trim.h"
#include "common/utf.h"

#include <cstddef>

namespace rararodar {
namespace {

constexpr size_t kMaxTitleCharacters = 128;
constexpr size_t kMaxGroupCharacters = 128;
constexpr size_t kMaxMemoCharacters = 2048;
constexpr size_t kMaxContentUtf16Units = 1'048'575;

bool is_line_character(char32_t c) { return c == U'\t' || c == U'\n' || c == U'\r'; }

// At most `max_characters` scalar values, none a control character (line characters too when allowed).
// Invalid UTF-8 never passes.
bool is_limited_text(std::string_view text, size_t max_characters, bool allow_lines) {
  if (!is_valid_utf8(text)) return false;
  size_t count = 0;
  for (size_t offset = 0; offset < text.size();) {
    const auto decoded = decode_utf8_at(text, offset);
    if (!decoded) return false;
    if (is_control_character(decoded->code_point) && !(allow_lines && is_line_character(decoded->code_point))) {
      return false;
    }
    if (++count > max_characters) return false;
    offset += decoded->length;
  }
  return true;
}

}  // namespace

std::optional<std::string_view> validate_snippet_form(std::string_view title, std::string_view group,
                                                      std::string_view memo, std::string_view content,
                                                      bool content_may_be_empty) {
  if (!is_valid_utf8(title) || trim_unicode_whitespace(title).empty()) return "Title is required.";
  if (!is_limited_text(title, kMaxTitleCharacters, false)) {
    return "Title must be at most 128 characters without control characters.";
  }
  if (!is_limited_text(group, kMaxGroupCharacters, false)) {
    return "Group must be at most 128 characters without control characters.";
  }
  if (!is_limited_text(memo, kMaxMemoCharacters, true)) {
    return "Memo must be at most 2048 characters without unsupported controls.";
  }
  if (content.empty()) {
    if (content_may_be_empty) return std::nullopt;
    return "Content is required.";
  }
  constexpr std::string_view kContentInvalid = "Content is too large or contains unsupported controls.";
  if (!is_valid_utf8(content) || utf16_length_of_utf8(content) > kMaxContentUtf16Units) return kContentInvalid;
  if (!is_limited_text(content, kMaxContentUtf16Units, true)) return kContentInvalid;
  return std::nullopt;
}

}  // namespace rararodar
