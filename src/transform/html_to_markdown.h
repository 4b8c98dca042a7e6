#pragma once

#include <string>
#include <string_view>

namespace rararodar {

// Markdown for headings, paragraphs, emphasis, code, links, line breaks, lists and preformatted blocks;
// other tags vanish and keep their text. Lines end in CR LF; never fails.
std::string html_to_markdown(std::string_view html);

// Leaves the output ending in exactly one empty line, or unchanged when it is empty.
void ensure_blank_line(std::string& output);

}  // namespace rararodar
