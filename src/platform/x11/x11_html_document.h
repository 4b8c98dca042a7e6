#pragma once

// HTML text another X11 program offers ("text/html"), made into an "HTML Format" document.

#include "formats/cf_html.h"

#include <cstdint>
#include <expected>
#include <string_view>

namespace rararodar {

// Text without fragment comments becomes the fragment of a built document. Text that carries them is kept
// whole between "<html><body>" and "</body></html>" with no comments of ours (ours would pair with its own):
// its comments mark the fragment, and the header's offsets name the same bounds, so a reader that trusts the
// header agrees with one that looks for the comments. Without a complete pair the whole text is the fragment.
[[nodiscard]] std::expected<CfHtml, ClipboardDataError> html_format_from_offered_html(std::string_view text,
                                                                                      std::uint64_t max_length);

}  // namespace rararodar
