#pragma once

#include "macro/definitions/macro_store_error.h"

#include <expected>
#include <string>
#include <string_view>

namespace rararodar {

// A macro drafted by an AI provider for the editor; nothing is stored until the user saves it.
struct GeneratedMacro {
  std::string name;
  std::string description;
  std::string script;
};

inline constexpr size_t max_generated_macro_answer_bytes = 266'240;

// The answer must be exactly one JSON object (no prose, no code fences): Invalid otherwise; ScriptRejected
// when its texts break the editor's rules or the script calls what the host does not offer.
[[nodiscard]] std::expected<GeneratedMacro, MacroStoreError> parse_generated_macro(std::string_view answer);

}  // namespace rararodar
