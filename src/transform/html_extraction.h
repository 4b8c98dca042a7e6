#pragma once

#include "transform/text_result.h"

#include <string>
#include <string_view>

namespace rararodar {

// The raw "href" of every anchor in document order, each followed by CR LF; "no_links_found" when none.
[[nodiscard]] TextResult extract_html_links(std::string_view html);
// The text tokens joined and entity-decoded; white space is kept as written.
std::string extract_html_text(std::string_view html);

}  // namespace rararodar
