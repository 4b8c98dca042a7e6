#pragma once

#include <expected>
#include <string>

namespace rararodar {

// Outcome of a text transformation: the new text, or a snake_case code naming why the input was refused.
using TextResult = std::expected<std::string, std::string>;

}  // namespace rararodar
