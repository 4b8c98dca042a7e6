#pragma once

#include <string>
#include <string_view>

namespace rararodar {

// HTML fragment for fenced code, ATX headings with ids, flat bullet lists and paragraphs, with bold spans
// and inline links inside text; everything else is escaped text. Never fails.
std::string markdown_to_html(std::string_view markdown);

// Bold spans and inline links; every other character escaped.
std::string markdown_inline_to_html(std::string_view text);

// "&", "<" and ">" escaped; quotes untouched.
std::string escape_html_text(std::string_view text);

// Lower-case ASCII letters, digits, "-" and "_" with "-" between words; "section" when nothing is kept.
std::string markdown_heading_id(std::string_view heading_text);

}  // namespace rararodar
