#pragma once

#include <string_view>

namespace rararodar {

// The libraries the program uses and their licences, as Markdown.
std::string_view license_notices_text();

}  // namespace rararodar
