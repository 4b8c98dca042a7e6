#pragma once

#include <string_view>

namespace rararodar {

// The program's version ("1.0.7"), declared once as the build's project version, which also names the package
// and the man page: the settings and about pages show it and the update check compares the feed's with it.
[[nodiscard]] std::string_view program_version();

}  // namespace rararodar
