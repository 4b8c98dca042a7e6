#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rararodar {

inline constexpr std::string_view kUntitledSnippetTitle = "無題の定型文";

// The title to store: the entered title when it is not blank, else the start of the snippet's text, else
// the untitled text. A title taken from the text stops before its first control character (a line break,
// a tab), since stored titles hold none.
std::string derive_snippet_title(std::string_view title, const std::optional<std::string>& text);

// The title when it is not blank, else the text's first 20 characters with "..." when there are more.
std::string shorten_snippet_title(std::string_view title, std::string_view text);

}  // namespace rararodar
