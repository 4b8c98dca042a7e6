#pragma once

#include "ui/row_records.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

inline constexpr size_t kMaxMarkdownBlockLines = 256;
inline constexpr size_t kMaxMarkdownRuns = 64;
inline constexpr size_t kMaxMarkdownRunCharacters = 4096;

// Lines split at line feeds, a carriage return before a line feed dropped; a final line feed ends the
// last line rather than starting an empty one.
std::vector<std::string_view> markdown_lines(std::string_view text);

// True when some line, leading white space removed, starts a heading, bullet, quote or fence, or holds
// bold or a link.
bool looks_like_markdown(std::string_view trimmed_text);

// The plain reading of the text: markers removed, bullets and quotes shown as glyphs.
std::string markdown_display_text(std::string_view trimmed_text);

// One block per line of the first 256 lines.
std::vector<MarkdownBlockData> build_markdown_blocks(std::string_view text);

// The styled runs of one block's content.
std::vector<MarkdownRunData> markdown_runs(std::string_view content);

}  // namespace rararodar
