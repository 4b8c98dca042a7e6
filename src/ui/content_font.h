#pragma once

#include <string_view>

namespace rararodar {

// The content font is the default font of every text the program draws, in each of its windows. Texts made
// from now on take it as the application's font; texts already made that chose no family of their own are
// given it in place of the old one, and so is each window's own content font. An empty family changes nothing.
void apply_content_font(std::string_view family);

}  // namespace rararodar
