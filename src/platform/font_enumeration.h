#pragma once

#include <string>
#include <vector>

namespace rararodar {

// The family names of every installed font as fontconfig reports them, in its order, duplicates included
// (a font with several family names, such as localized ones, gives each of them). Names that are not UTF-8
// are skipped. Empty when fontconfig cannot be asked.
std::vector<std::string> list_font_families();

}  // namespace rararodar
