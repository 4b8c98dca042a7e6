#pragma once

#include "macro/definitions/runtime_transformations_document.h"

#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace rararodar {

struct RuntimeMacro {
  std::string id;
  std::filesystem::path definition_path;
  std::optional<std::string> display_name;  // set for the native macros added at start-up
  bool enabled = true;
  bool needs_review = false;
};

// A stored custom AI command (custom-ai-commands.json).
struct CustomAiCommandEntry {
  std::string id;
  std::string name;
  std::string description;
  std::string icon_name;
  std::string prompt_template;
  std::string input_format;
  std::string output_format;
  bool enabled = false;

  bool operator==(const CustomAiCommandEntry&) const = default;
};

using IdSet = std::set<std::string, std::less<>>;

// The validated custom AI definitions and runtime macros; immutable, every change gives a new set.
struct RuntimeDefinitions {
  std::optional<std::string> consent_epoch;
  std::optional<std::filesystem::path> approval_file;
  std::filesystem::path source;
  std::map<std::string, CustomAiDefinition, std::less<>> custom_ai;
  std::map<std::string, RuntimeMacro, std::less<>> macros;
};

// Failures as the program reports them: "runtime_definitions_invalid", "runtime_definitions_unavailable",
// "runtime_definitions_duplicate", "invalid_runtime_definition_id", "runtime_migration_not_verified".
struct RuntimeDefinitionsError {
  std::string code;
  std::string file;  // the file at fault, when known, for the message that turns macros off
};

// Absent means there is no usable document and the start-up migrates.
using RuntimeDefinitionsLoad = std::expected<std::optional<RuntimeDefinitions>, RuntimeDefinitionsError>;

[[nodiscard]] RuntimeDefinitionsLoad load_runtime_transformations(const std::filesystem::path& data_folder);
[[nodiscard]] std::expected<RuntimeDefinitions, RuntimeDefinitionsError> load_migrated_runtime_transformations(
    const std::filesystem::path& data_folder);
[[nodiscard]] RuntimeDefinitionsLoad read_runtime_transformations_file(const std::filesystem::path& path);
[[nodiscard]] std::expected<RuntimeTransformationsDocument, RuntimeDefinitionsError> parse_runtime_transformations(
    std::string_view bytes);
[[nodiscard]] std::expected<RuntimeDefinitions, RuntimeDefinitionsError> build_runtime_definitions(
    const std::filesystem::path& document_path, const RuntimeTransformationsDocument& document);

// Lookups; ids compare byte by byte.
std::vector<std::string> runtime_definitions_iter(const RuntimeDefinitions& definitions);
bool runtime_definitions_any_enabled(const RuntimeDefinitions& definitions);
std::optional<RuntimeMacro> find_runtime_macro(const RuntimeDefinitions& definitions, std::string_view id);
bool has_runtime_macro(const RuntimeDefinitions& definitions, std::string_view id);
bool has_custom_ai_definition(const RuntimeDefinitions& definitions, std::string_view id);
std::optional<CustomAiDefinition> find_enabled_custom_ai(const RuntimeDefinitions& definitions, std::string_view id);

// Derivations.
RuntimeDefinitions without_runtime_macros(const RuntimeDefinitions& definitions, const IdSet& ids);
RuntimeDefinitions without_custom_ai_definitions(const RuntimeDefinitions& definitions, const IdSet& ids);
[[nodiscard]] std::expected<RuntimeDefinitions, RuntimeDefinitionsError> with_custom_ai_commands(
    const RuntimeDefinitions& definitions, const std::vector<CustomAiCommandEntry>& commands);

inline constexpr size_t max_prompt_template_bytes = 65'536;

}  // namespace rararodar
