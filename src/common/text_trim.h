#pragma once

#include <string_view>

namespace rararodar {

// Unicode White_Space at both ends (tab, LF, VT, FF, CR, space, U+0085, U+00A0, U+1680, U+2000..U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000). The text must be valid UTF-8.
std::string_view trim_unicode_whitespace(std::string_view text);
bool is_unicode_whitespace(char32_t c);

// ASCII white space: tab, LF, FF, CR and space.
std::string_view trim_ascii_whitespace(std::string_view text);
bool is_ascii_whitespace(char c);

// U+0000..U+001F and U+007F..U+009F.
bool is_control_character(char32_t c);

// Whether the text holds such a character; text that is not valid UTF-8 counts as holding one.
bool contains_control_character(std::string_view text);
bool contains_unicode_whitespace(std::string_view text);

}  // namespace rararodar
