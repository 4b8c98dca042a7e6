#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "platform/mapped_file_pages.h"

namespace rararodar::test {

// Font files as the font machinery maps them: TrueType and OpenType fonts and their collections.
inline bool is_font_file_path(std::string_view path) {
  static constexpr std::array<std::string_view, 4> kExtensions{".ttf", ".ttc", ".otf", ".otc"};
  return std::ranges::any_of(kExtensions, [&](std::string_view extension) { return path.ends_with(extension); });
}

// How many font files this process holds pages of.
inline std::size_t resident_font_file_mappings() {
  return std::ranges::count_if(clean_read_only_file_mappings(read_own_smaps().value()),
                               [](const ReadOnlyFileMapping& mapping) { return is_font_file_path(mapping.path); });
}

}  // namespace rararodar::test
