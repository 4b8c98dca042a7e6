#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rararodar {

// True when the UTF-8 text is 1 to `max_bytes` bytes and holds no control character (tab, LF and CR are
// allowed with `allow_line_breaks`), no bidirectional mark, embedding, override or isolate.
bool is_safe_display_text(std::string_view text, uint64_t max_bytes, bool allow_line_breaks);

// Bytes made safe to print on a terminal or a status line: invalid UTF-8 bytes become "\xFF", control
// characters and bidirectional marks "\u{1B}"; everything else, safe text included, stays as it is.
std::string escape_for_display(std::string_view bytes);

}  // namespace rararodar
