#pragma once

#include "platform/pipe_error.h"

#include <expected>
#include <filesystem>

namespace rararodar {

// The folder that holds the program's local sockets: "rararodar" in $XDG_RUNTIME_DIR when that is the
// user's own private folder, else "rararodar-<uid>" in the temporary folder. Created 0700 and checked to
// be a real folder owned by this user; anything else is SecurityDescriptor.
[[nodiscard]] std::expected<std::filesystem::path, PipeError> private_runtime_folder();

}  // namespace rararodar
