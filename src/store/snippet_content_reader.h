#pragma once

#include "clipboard/snippet_content.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace rararodar {

// The light reading of a snippet's `Content` object: the parts the snippet page uses, and every other key
// (but Formats and DataType) kept as it was read so that a rewrite loses nothing. Nothing when the object
// breaks the reading rules.
std::optional<SnippetContent> read_snippet_content(const nlohmann::json& content);

}  // namespace rararodar
