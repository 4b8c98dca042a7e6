/*
 * Turns the stored runtime transformations into a validated RuntimeDefinitions and answers lookups
 * on it. load_runtime_transformations looks for the migration marker first: if it exists, the
 * bytes come from verify_legacy_migration, otherwise the plain file is read. Both routes pass
 * through parse_runtime_transformations and then build_runtime_definitions, so the same id, size
 * and path rules hold for either. The functions that remove or add entries work on a copy and
 * leave the caller's set as it was.
 */
#include "macro/definitions/runtime_definitions.h"

#include "common/json.h"
#include "common/try.h"
#include "macro/definitions/definition_rules.h"
#include "macro/definitions/definitions_file.h"
#include "macro/definitions/legacy_migration.h"
#include "macro/definitions/store_path_utilities.h"

#include <sys/stat.h>

#include <cerrno>

namespace rararodar {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view schema_v1 = "rararodar-runtime-transformations-v1";
constexpr std::string_view schema_v2 = "rararodar-runtime-transformations-v2";

// `file` stays empty where the caller does not know it; load_runtime_transformations fills it in
// afterwards for the plain file.
std::unexpected<RuntimeDefinitionsError> fail(std::string_view code, std::string file = {}) {
  return std::unexpected(RuntimeDefinitionsError{std::string(code), std::move(file)});
}

constexpr std::string_view invalid = "runtime_definitions_invalid";
constexpr std::string_view unavailable = "runtime_definitions_unavailable";
constexpr std::string_view duplicate = "runtime_definitions_duplicate";
constexpr std::string_view invalid_id = "invalid_runtime_definition_id";
constexpr std::string_view not_verified = "runtime_migration_not_verified";

// The limit counts bytes, not characters: 21,845 three-byte characters make 65,535 bytes and fit,
// one more does not.
bool passes_strict_columns(const CustomAiDefinition& definition) {
  return !definition.prompt_template.empty() && definition.prompt_template.size() <= max_prompt_template_bytes &&
         is_input_format(definition.input_format) && is_output_format(definition.output_format);
}

// Loads a migrated entry held for review enabled when the current conversion of its legacy command
// accepts it cleanly and nothing else about the entry was changed.
void heal_reviewed_custom_commands(nlohmann::json& document) {
  // Works on the raw JSON because the typed record has no member for `legacyRaw`. A document of
  // another shape is left alone here; the parse that follows judges it.
  if (!document.is_object()) return;
  auto schema = document.find("schema");
  auto custom = document.find("customAi");
  if (schema == document.end() || *schema != schema_v2 || custom == document.end() || !custom->is_array()) return;
  for (auto& element : *custom) {
    if (!element.is_object()) continue;
    auto enabled = element.find("enabled");
    auto review = element.find("needsReview");
    auto raw = element.find("legacyRaw");
    // Both flags must be written out. An absent `enabled` does not count as false, since the
    // record's own default is true.
    if (enabled == element.end() || *enabled != false || review == element.end() || *review != true ||
        raw == element.end()) {
      continue;
    }
    auto converted = convert_legacy_custom_command(*raw);
    if (!converted || (*converted)["enabled"] != true || (*converted)["needsReview"] != false) continue;
    // Rebuilds how the conversion looks while held, so that the comparison covers the whole entry.
    // An entry whose prompt was edited by hand differs from `held` and stays held.
    nlohmann::json held = *converted;
    held["enabled"] = false;
    held["needsReview"] = true;
    // Changes the document in memory; nothing is written back to the file here.
    if (element == held) element = std::move(*converted);
  }
}

}  // namespace

std::expected<RuntimeTransformationsDocument, RuntimeDefinitionsError> parse_runtime_transformations(
    std::string_view bytes) {
  // Size is judged before parsing, so an oversized document costs no parse; exactly
  // max_definitions_file_bytes is still accepted.
  if (bytes.empty() || bytes.size() > max_definitions_file_bytes) return fail(invalid);
  auto document = parse_runtime_transformations_document(bytes);
  if (!document) return fail(invalid);
  // Both schemas pass here. Whether a v2 document may be used is decided by the caller, which
  // knows if the marker was found.
  if (document->schema != schema_v1 && document->schema != schema_v2) return fail(invalid);
  return std::move(*document);
}

// All or nothing: the first bad entry fails the whole document. The path is not opened here; its
// parent folder anchors the file names, so a path without a parent is refused.
std::expected<RuntimeDefinitions, RuntimeDefinitionsError> build_runtime_definitions(
    const fs::path& document_path, const RuntimeTransformationsDocument& document) {
  if (!document_path.has_parent_path()) return fail(invalid);
  fs::path folder = document_path.parent_path();
  RuntimeDefinitions out;
  for (const auto& definition : document.custom_ai) {
    if (!is_definition_id(definition.id)) return fail(invalid_id);
    // An entry that can run needs complete columns, while a disabled or held one may be
    // unfinished. An empty prompt passes when disabled and fails when enabled; the size limit
    // holds for both.
    bool strict = definition.enabled && !definition.needs_review;
    if (strict ? !passes_strict_columns(definition) : definition.prompt_template.size() > max_prompt_template_bytes) {
      return fail(invalid);
    }
    // emplace keeps the first entry and reports the second. Macros have their own map, so a macro
    // and a custom AI definition may share an id.
    if (!out.custom_ai.emplace(definition.id, definition).second) return fail(duplicate);
  }
  for (const auto& entry : document.macros) {
    if (!is_definition_id(entry.id)) return fail(invalid_id);
    // Must come before the join below: joining a folder with an absolute path drops the folder.
    if (!is_bare_json_file_name(entry.definition_file)) return fail(invalid);
    RuntimeMacro macro{entry.id, folder / entry.definition_file, std::nullopt, entry.enabled, entry.needs_review};
    if (!out.macros.emplace(entry.id, std::move(macro)).second) return fail(duplicate);
  }
  if (document.consent_epoch) {
    // Decoded just to check the form; the text itself is kept as written.
    if (!decode_hex128(*document.consent_epoch)) return fail(invalid);
    out.consent_epoch = document.consent_epoch;
  }
  if (document.approval_file) {
    if (!is_bare_json_file_name(*document.approval_file)) return fail(invalid);
    out.approval_file = folder / *document.approval_file;
  }
  out.source = document_path;
  return out;
}

RuntimeDefinitionsLoad read_runtime_transformations_file(const fs::path& path) {
  auto bytes = read_definitions_file(path);
  if (!bytes) {
    switch (bytes.error()) {
      // A missing file is a success without a value, which tells the start-up to migrate; the
      // other two cases are errors.
      case DefinitionsFileError::NotFound: return std::optional<RuntimeDefinitions>();
      case DefinitionsFileError::Invalid: return fail(invalid);
      case DefinitionsFileError::Io: return fail(unavailable);
    }
  }
  auto document = RARARODAR_TRY(parse_runtime_transformations(*bytes));
  // Built before the schema is looked at, so a faulty v2 document is reported as an error instead
  // of passing for an absent one.
  auto built = RARARODAR_TRY(build_runtime_definitions(path, document));
  // A migrated document counts only behind its marker.
  if (document.schema == schema_v2) return std::optional<RuntimeDefinitions>();
  return std::optional<RuntimeDefinitions>(std::move(built));
}

RuntimeDefinitionsLoad load_runtime_transformations(const fs::path& data_folder) {
  struct stat st {};
  fs::path marker = data_folder / migration_marker_file_name;
  // lstat does not follow links, so a marker that is a dangling link still counts as present and
  // leads to verification.
  if (::lstat(marker.c_str(), &st) == 0) {
    auto migrated = RARARODAR_TRY(load_migrated_runtime_transformations(data_folder));
    return std::optional<RuntimeDefinitions>(std::move(migrated));
  }
  // With any other errno, such as EACCES, it is unknown whether a migration took place, so the
  // plain file is not used.
  if (errno != ENOENT && errno != ENOTDIR) return fail(not_verified, std::string(migration_marker_file_name));
  auto loaded = read_runtime_transformations_file(data_folder / runtime_transformations_file_name);
  if (!loaded) loaded.error().file = runtime_transformations_file_name;
  return loaded;
}

std::expected<RuntimeDefinitions, RuntimeDefinitionsError> load_migrated_runtime_transformations(
    const fs::path& data_folder) {
  // The verified bytes themselves are parsed below; reading the file again could give different
  // content.
  auto bytes = verify_legacy_migration(data_folder);
  if (!bytes) return fail(not_verified, bytes.error().field);
  JsonReadOptions options;
  options.max_bytes = max_definitions_file_bytes;
  options.max_depth = 128;
  auto value = read_json(*bytes, options);
  if (!value) return fail(not_verified);
  heal_reviewed_custom_commands(*value);
  // Healing works on JSON, so the result is written out and parsed again under the ordinary rules.
  // Errors from here on carry the parser's or builder's code, not `not_verified`.
  auto document = RARARODAR_TRY(parse_runtime_transformations(write_json_compact(*value)));
  return build_runtime_definitions(data_folder / runtime_transformations_file_name, document);
}

// Ids come out in byte order, the order of the map.
std::vector<std::string> runtime_definitions_iter(const RuntimeDefinitions& definitions) {
  std::vector<std::string> ids;
  for (const auto& [id, definition] : definitions.custom_ai) {
    if (definition.enabled && !definition.needs_review) ids.push_back(id);
  }
  return ids;
}

// Looks at macros alone; an enabled custom AI definition does not make this true.
bool runtime_definitions_any_enabled(const RuntimeDefinitions& definitions) {
  for (const auto& [id, macro] : definitions.macros) {
    if (macro.enabled && !macro.needs_review) return true;
  }
  return false;
}

// Returns a copy, also of a disabled or held macro, so the caller has to look at the flags.
std::optional<RuntimeMacro> find_runtime_macro(const RuntimeDefinitions& definitions, std::string_view id) {
  auto it = definitions.macros.find(id);
  if (it == definitions.macros.end()) return std::nullopt;
  return it->second;
}

bool has_runtime_macro(const RuntimeDefinitions& definitions, std::string_view id) {
  return definitions.macros.contains(id);
}

bool has_custom_ai_definition(const RuntimeDefinitions& definitions, std::string_view id) {
  return definitions.custom_ai.contains(id);
}

// Unknown, disabled and held ids all give none; has_custom_ai_definition tells the unknown ones
// apart.
std::optional<CustomAiDefinition> find_enabled_custom_ai(const RuntimeDefinitions& definitions, std::string_view id) {
  auto it = definitions.custom_ai.find(id);
  if (it == definitions.custom_ai.end() || !it->second.enabled || it->second.needs_review) return std::nullopt;
  return it->second;
}

RuntimeDefinitions without_runtime_macros(const RuntimeDefinitions& definitions, const IdSet& ids) {
  RuntimeDefinitions out = definitions;
  // Ids that are not in the map are ignored.
  for (const auto& id : ids) out.macros.erase(id);
  return out;
}

RuntimeDefinitions without_custom_ai_definitions(const RuntimeDefinitions& definitions, const IdSet& ids) {
  RuntimeDefinitions out = definitions;
  for (const auto& id : ids) out.custom_ai.erase(id);
  return out;
}

// Works on a copy, so a refused command leaves no partly extended set. An id already present, or
// repeated within `commands`, is a duplicate.
std::expected<RuntimeDefinitions, RuntimeDefinitionsError> with_custom_ai_commands(
    const RuntimeDefinitions& definitions, const std::vector<CustomAiCommandEntry>& commands) {
  RuntimeDefinitions out = definitions;
  for (const auto& command : commands) {
    if (!is_definition_id(command.id)) return fail(invalid_id);
    // Filled by position: the order must follow CustomAiDefinition, where neighbouring members are
    // strings and a swap would still compile. The last value is needs_review.
    CustomAiDefinition definition{command.id,           command.name,          command.description,
                                  command.icon_name,    command.prompt_template, command.input_format,
                                  command.output_format, command.enabled,      false};
    if (!passes_strict_columns(definition)) return fail(duplicate);
    if (!out.custom_ai.emplace(command.id, std::move(definition)).second) return fail(duplicate);
  }
  return out;
}

}  // namespace rararodar
