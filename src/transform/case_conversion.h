#pragma once

#include <string>
#include <string_view>

namespace rararodar {

// Splits the text into lower-case words at every character that is neither a letter nor a number and
// before an upper-case letter that follows a lower-case one, then joins them with `separator`; with an
// empty separator the words are concatenated and every word but the first (and the first too when
// `capitalise_first` is set) starts with its upper-case mapping.
std::string split_case_words(std::string_view text, bool capitalise_first, std::string_view separator);

std::string to_snake_case(std::string_view text);
std::string to_kebab_case(std::string_view text);
std::string to_camel_case(std::string_view text);
std::string to_pascal_case(std::string_view text);
std::string to_upper_snake_case(std::string_view text);

}  // namespace rararodar
