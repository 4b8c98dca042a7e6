#pragma once

#include <expected>
#include <string>

namespace rararodar {

// Whether an X display can be reached, asked before the UI toolkit opens it (the toolkit aborts when it
// cannot). The error is one line for the user.
[[nodiscard]] std::expected<void, std::string> probe_x11_display();

}  // namespace rararodar
