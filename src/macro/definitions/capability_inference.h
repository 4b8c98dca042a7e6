#pragma once

#include "macro/definitions/definition_rules.h"

#include <expected>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rararodar {

// What the lexical scan of a macro script sees: identifiers, decoded string literals and ( ) . [ ].
struct ScriptToken {
  enum class Kind { Identifier, StringLiteral, Punctuation } kind;
  std::string text;
  bool operator==(const ScriptToken&) const = default;
};

struct ScriptAnalysis {
  CapabilitySet capabilities;
  std::set<std::string> host_api_names;
};

struct ScriptAnalysisError {
  enum class Kind { EmptyScript, ScriptTooLarge, Unterminated, UnsupportedHostApi } kind;
  std::string host_api;  // "object.member" for UnsupportedHostApi
};

inline constexpr size_t max_script_bytes = 262'144;

// Proposes the capabilities of a script from its host API calls. The run path still checks every call
// against the declared capabilities; this scan is never the only limit.
[[nodiscard]] std::expected<ScriptAnalysis, ScriptAnalysisError> infer_script_capabilities(std::string_view script);
[[nodiscard]] std::expected<std::vector<ScriptToken>, ScriptAnalysisError> tokenize_script(std::string_view text);

// The capabilities a host API adds, or nothing when the name is not one of the host API.
std::optional<std::vector<Capability>> host_api_capabilities(std::string_view name);

// Whether a literal URL names this machine only (127.0.0.1, [::1] or localhost) with no userinfo and no
// backslash that another parser could read differently.
bool is_loopback_fetch_target(const ScriptToken& token);

}  // namespace rararodar
