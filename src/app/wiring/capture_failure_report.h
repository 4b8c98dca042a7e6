#pragma once

// Until the UI shows capture failures, they reach the user on standard error.

#include <optional>
#include <string>

#include "services/clipboard_capture.h"

namespace rararodar {

// The line to print for a change the history could not save; none for every other completion.
std::optional<std::string> capture_failure_line(const ClipboardChangeCompletion& completion);

}  // namespace rararodar
