#pragma once

#include "macro/definitions/definition_rules.h"
#include "macro/definitions/definition_wire.h"
#include "macro/definitions/macro_store_error.h"
#include "macro/definitions/native_macros_document.h"

#include <cstddef>
#include <expected>
#include <string>
#include <variant>
#include <vector>

namespace rararodar {

// The one failure that reading, interpreting and hashing a definition reports to the run path.
struct MacroDefinitionInvalid {
  static constexpr std::string_view code = "macro_definition_invalid";
  bool operator==(const MacroDefinitionInvalid&) const = default;
};

struct JavaScriptSource {
  std::string script;
};
struct LegacyStepsSource {
  std::vector<StepWire> steps;
};

struct InterpretedDefinition {
  std::string macro_id;
  uint32_t macro_schema_version = 0;
  bool is_enabled = false;
  std::set<std::string> input_types;
  std::string input_type;
  std::string output_type;
  std::string risk_level;
  CapabilitySet declared_capabilities;
  Capability runtime_capability = Capability::ProcessExecute;
  LaunchKind launch_kind = LaunchKind::SafePinned;
  std::variant<JavaScriptSource, LegacyStepsSource> source;
};

// Definition files are read only at 1 to 1,048,576 bytes.
inline constexpr size_t max_definition_file_bytes = 1'048'576;

[[nodiscard]] std::expected<InterpretedDefinition, MacroDefinitionInvalid> parse_definition_v2(const DefinitionWire& wire);
[[nodiscard]] std::expected<CapabilitySet, MacroDefinitionInvalid> parse_declared_capabilities(const std::set<std::string>& names);

// "sha256:" + 64 lower-case hex digits over the canonical compact form; what approvals and grants refer to.
[[nodiscard]] std::expected<std::string, MacroDefinitionInvalid> compute_definition_hash(const InterpretedDefinition& definition);

// The definition file of a native macro: pretty-printed, keys in byte order, one final line feed.
[[nodiscard]] std::expected<std::string, MacroStoreError> author_macro_definition(const NativeMacroEntry& entry,
                                                                    std::string_view risk_level,
                                                                    const NameSet& capabilities);


// Reads a definition file (no link, no folder, bounded) and interprets it.
[[nodiscard]] std::expected<InterpretedDefinition, MacroDefinitionInvalid> load_macro_definition_file(
    const std::filesystem::path& path);

}  // namespace rararodar
