#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "transform/transformation_error.h"

namespace rararodar {

// Path texts here are the UTF-8 form of clipboard file paths; "\" and "/" both separate components.

// Text after the last separator (the whole path without one).
[[nodiscard]] std::expected<std::string, TransformationError> file_name_of_path(std::string_view path);
// ".ext" of the file name (case kept), or nothing; a folder's dot does not count.
std::optional<std::string> extension_of_path(std::string_view path);
// The first extension found in list order.
[[nodiscard]] std::expected<std::string, TransformationError> first_path_extension(std::span<const std::string> paths);
// The path in double quotes, or in POSIX single quotes when a shell would expand or unescape
// something inside double quotes (", $, `, \).
[[nodiscard]] std::expected<std::string, TransformationError> quote_path(std::string_view path);

}  // namespace rararodar
