#pragma once

#include <cstddef>
#include <string_view>

namespace rararodar {

// One-sided scans for Unicode White_Space (the both-sided trim is common/text_trim.h). Invalid UTF-8
// counts as a non-space character.
std::string_view trim_leading_unicode_whitespace(std::string_view text);
// Position of the first White_Space character at or after `from`, or the text's size.
size_t find_unicode_whitespace(std::string_view text, size_t from = 0);

}  // namespace rararodar
