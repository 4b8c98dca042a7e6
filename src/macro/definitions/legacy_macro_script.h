#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace rararodar {

// A JavaScript macro script that does what a legacy step list did, or nothing when a step cannot be
// expressed (unknown type, a step that is not an object, an argument that is not a string).
std::optional<std::string> generate_legacy_macro_script(const nlohmann::json& steps);

// The text as a backquoted literal: backquote, backslash and "${" stay literal; the legacy placeholders
// {{input}}, {{original}}, {{current}}, {{previous}}, {{result}} and {0} become substitutions.
std::string to_template_literal(std::string_view text);
std::string json_string_literal(std::string_view text);

}  // namespace rararodar
