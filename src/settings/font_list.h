#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

inline constexpr std::string_view kDefaultUiFontFamily = "Cascadia Mono";

// The candidate list for the UI font field: the usable installed names, one per lower-cased form (the
// first listed wins), plus the current setting and the default font as written, sorted by lower-cased form.
std::vector<std::string> is_font_installed(const std::vector<std::string>& names, std::string_view current);

// The candidates whose lower-cased form contains the trimmed, lower-cased text, in list order; all of them
// for a blank text.
std::vector<std::string> filter_font_families(const std::vector<std::string>& candidates, std::string_view text);

// Unicode full lower-case mapping of UTF-8 text (locale-independent).
std::string lower_case_text(std::string_view text);

}  // namespace rararodar
