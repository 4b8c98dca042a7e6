#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "transform/transformation_error.h"

namespace rararodar {

// The check of `text.url.open` at dispatch: the trimmed http or https URL, or "invalid_url",
// "invalid_url_scheme", "invalid_url_encoding".
[[nodiscard]] std::expected<std::string, TransformationError> validate_open_url(std::string_view text);

// The stricter check applied right before a URL is handed to the desktop's opener.
bool is_openable_url(std::string_view text);

}  // namespace rararodar
