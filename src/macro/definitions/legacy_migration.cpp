#include "macro/definitions/legacy_migration.h"

#include "common/atomic_file.h"
#include "common/file_descriptor.h"
#include "common/json.h"
#include "common/try.h"
#include "common/utf.h"
#include "macro/definitions/definition_rules.h"
#include "macro/definitions/migrated_macro_definition.h"
#include "macro/definitions/migration_marker.h"
#include "macro/definitions/store_path_utilities.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

namespace rararodar {
namespace fs = std::filesystem;
namespace {

std::unexpected<MigrationError> fail(MigrationErrorCode code, std::string field = {}) {
  return std::unexpected(MigrationError{code, std::move(field)});
}

std::string text_or(const nlohmann::json& object, const char* key, const char* fallback, bool* was_other = nullptr) {
  auto it = object.find(key);
  if (it == object.end()) return fallback;
  if (it->is_string()) return it->get<std::string>();
  if (was_other) *was_other = true;
  return fallback;
}

// Takes "CustomCommands" or "ClipboardMacros": an array, or null and absent for none.
[[nodiscard]] std::expected<nlohmann::json, MigrationError> legacy_list(const nlohmann::json& settings, const char* key) {
  auto it = settings.find(key);
  if (it == settings.end() || it->is_null()) return nlohmann::json::array();
  if (!it->is_array()) return fail(MigrationErrorCode::FieldInvalid, key);
  return *it;
}

[[nodiscard]] std::expected<std::string, MigrationError> read_settings(const fs::path& path) {
  auto bytes = read_file_bounded(path, max_legacy_settings_bytes);
  if (bytes) return std::move(*bytes);
  return fail(bytes.error() == ReadFileError::TooLarge ? MigrationErrorCode::SourceTooLarge
                                                       : MigrationErrorCode::IoFailure);
}

// "/data/" and "/data" name the same folder.
fs::path without_trailing_separator(fs::path path) {
  path = path.lexically_normal();
  if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  return path;
}

// An earlier run's files must be exactly what this plan would write.
[[nodiscard]] std::expected<void, MigrationError> verify_plan_on_disk(const MigrationPlan& plan, const MigrationOutcome& outcome,
                                                        const fs::path& data_folder) {
  RARARODAR_TRY(verify_file_equals(outcome.runtime_path, plan.runtime_bytes));
  RARARODAR_TRY(verify_file_equals(outcome.marker_path, plan.marker_bytes));
  for (const auto& [name, bytes] : plan.definitions) {
    RARARODAR_TRY(verify_file_equals(data_folder / name, bytes));
  }
  return {};
}

bool is_absolute_without_parent_steps(const fs::path& path) {
  return path.is_absolute() && !has_parent_component(path, fs::path());
}

}  // namespace

std::expected<nlohmann::json, MigrationError> convert_legacy_custom_command(const nlohmann::json& legacy) {
  if (!legacy.is_object()) return fail(MigrationErrorCode::FieldInvalid, "CustomCommands");
  auto id = legacy.find("Id");
  if (id == legacy.end() || !id->is_string()) return fail(MigrationErrorCode::FieldInvalid, "field");
  if (!is_definition_id(id->get<std::string>())) return fail(MigrationErrorCode::IdInvalid);

  bool wrong_type = false;
  std::string prompt = text_or(legacy, "PromptTemplate", "", &wrong_type);
  std::string input = text_or(legacy, "InputType", "Text", &wrong_type);
  std::string output = text_or(legacy, "OutputType", "Text", &wrong_type);
  bool clean = !wrong_type && is_input_format(input) && is_output_format(output) && !prompt.empty();

  nlohmann::json out = nlohmann::json::object();
  out["description"] = text_or(legacy, "Description", "");
  out["enabled"] = clean;
  out["iconName"] = text_or(legacy, "IconName", "Bot");
  out["id"] = id->get<std::string>();
  out["inputFormat"] = input;
  out["legacyRaw"] = legacy;
  out["name"] = text_or(legacy, "Name", "");
  out["needsReview"] = !clean;
  out["outputFormat"] = output;
  out["promptTemplate"] = prompt;
  return out;
}

std::expected<MigrationPlan, MigrationError> build_migration_plan(std::string_view settings_bytes) {
  if (settings_bytes.size() > max_legacy_settings_bytes) return fail(MigrationErrorCode::SourceTooLarge);
  auto settings = parse_legacy_json(settings_bytes, max_legacy_settings_bytes);
  if (!settings) return fail(MigrationErrorCode::JsonFailure);
  if (!settings->is_object()) return fail(MigrationErrorCode::SourceNotObject);
  auto commands = RARARODAR_TRY(legacy_list(*settings, "CustomCommands"));
  auto macros = RARARODAR_TRY(legacy_list(*settings, "ClipboardMacros"));
  // The verifier accepts at most this many definitions; refuse before anything is written.
  if (macros.size() > max_migrated_macros) return fail(MigrationErrorCode::OutputTooLarge);

  std::set<std::string> seen;
  MigrationPlan plan;
  nlohmann::json custom_ai = nlohmann::json::array();
  for (const auto& command : commands) {
    auto converted = RARARODAR_TRY(convert_legacy_custom_command(command));
    const auto& id = converted["id"];
    if (!id.is_string()) return fail(MigrationErrorCode::IdInvalid);
    if (!seen.insert(id.get<std::string>()).second) return fail(MigrationErrorCode::IdDuplicate);
    custom_ai.push_back(std::move(converted));
  }

  nlohmann::json runtime_macros = nlohmann::json::array();
  for (const auto& macro : macros) {
    if (!macro.is_object()) return fail(MigrationErrorCode::FieldInvalid, "ClipboardMacros");
    auto id = macro.find("Id");
    if (id == macro.end() || !id->is_string()) return fail(MigrationErrorCode::FieldInvalid, "field");
    if (!is_definition_id(id->get<std::string>())) return fail(MigrationErrorCode::IdInvalid);
    if (!seen.insert(id->get<std::string>()).second) return fail(MigrationErrorCode::IdDuplicate);
    auto definition = convert_legacy_macro(macro);
    if (!definition) {
      switch (definition.error()) {
        case LegacyMacroError::IdMissing: return fail(MigrationErrorCode::FieldInvalid, "field");
        case LegacyMacroError::IdInvalid: return fail(MigrationErrorCode::IdInvalid);
        case LegacyMacroError::StepsInvalid: return fail(MigrationErrorCode::FieldInvalid, "Steps");
      }
    }
    std::string bytes = write_json_compact(*definition);
    if (bytes.size() > max_migrated_file_bytes) return fail(MigrationErrorCode::OutputTooLarge);
    std::string file_name = migrated_definition_file_name(bytes);
    auto review = definition->find("needsReview");
    bool needs_review = review == definition->end() || !review->is_boolean() || review->get<bool>();
    bool enabled = false;
    if (!needs_review) {
      auto enabled_it = macro.find("IsEnabled");
      enabled = enabled_it == macro.end() || !enabled_it->is_boolean() || enabled_it->get<bool>();
    }
    runtime_macros.push_back(
        {{"definitionFile", file_name}, {"enabled", enabled}, {"id", *id}, {"needsReview", needs_review}});
    plan.definitions[file_name] = std::move(bytes);
  }

  nlohmann::json runtime = {{"customAi", std::move(custom_ai)},
                            {"macros", std::move(runtime_macros)},
                            {"schema", "rararodar-runtime-transformations-v2"}};
  plan.runtime_bytes = write_json_compact(runtime);
  if (plan.runtime_bytes.size() > max_migrated_file_bytes) return fail(MigrationErrorCode::OutputTooLarge);

  LegacyMigrationMarker marker;
  marker.schema = migration_marker_schema;
  marker.migration_version = 1;
  marker.source_sha256 = sha256_text(settings_bytes);
  marker.source_custom_count = commands.size();
  marker.source_macro_count = macros.size();
  marker.runtime_transformations_sha256 = sha256_text(plan.runtime_bytes);
  for (const auto& [name, bytes] : plan.definitions) marker.macro_definition_sha256[name] = sha256_text(bytes);
  plan.marker_bytes = write_migration_marker(marker);
  plan.source_digest = marker.source_sha256;
  return plan;
}

std::expected<MigrationOutcome, MigrationError> run_legacy_runtime_migration(const fs::path& settings_path,
                                                                             const fs::path& data_folder,
                                                                             const MigrationHooks& hooks) {
  std::string file_name = settings_path.filename().string();
  if (!settings_path.is_absolute() || !data_folder.is_absolute() || !is_valid_utf8(file_name) ||
      file_name != "settings.json" || !settings_path.has_parent_path() ||
      without_trailing_separator(settings_path.parent_path()) != without_trailing_separator(data_folder) ||
      has_parent_component(settings_path, data_folder)) {
    return fail(MigrationErrorCode::PathUnsafe);
  }
  RARARODAR_TRY(reject_reparse_points(settings_path));
  auto source = RARARODAR_TRY(read_settings(settings_path));
  auto plan = RARARODAR_TRY(build_migration_plan(source));

  MigrationOutcome outcome{data_folder / runtime_transformations_file_name, data_folder / migration_marker_file_name,
                           plan.source_digest, plan.definitions.size(), false};
  struct stat marker_status {};
  if (::stat(outcome.marker_path.c_str(), &marker_status) == 0) {
    RARARODAR_TRY(verify_plan_on_disk(plan, outcome, data_folder));
    outcome.already_migrated = true;
    return outcome;
  }

  std::error_code created;
  fs::create_directories(data_folder, created);
  if (created) return fail(MigrationErrorCode::IoFailure);
  RARARODAR_TRY(reject_reparse_points(data_folder));
  for (const auto& [name, bytes] : plan.definitions) {
    RARARODAR_TRY(write_new_migration_file(data_folder / name, bytes));
  }
  if (hooks.after_definitions_written) hooks.after_definitions_written();
  // The source must not have moved under the files just written, or the marker would vouch for a mixture.
  RARARODAR_TRY(reject_reparse_points(settings_path));
  auto again = RARARODAR_TRY(read_settings(settings_path));
  if (again != source) return fail(MigrationErrorCode::SourceChanged);
  // The marker goes last, so it never exists without what it vouches for.
  for (const auto& [path, bytes] : {std::pair{outcome.runtime_path, plan.runtime_bytes},
                                    std::pair{outcome.marker_path, plan.marker_bytes}}) {
    RARARODAR_TRY(write_new_migration_file(path, bytes));
  }
  for (const auto& [path, bytes] : {std::pair{outcome.runtime_path, plan.runtime_bytes},
                                    std::pair{outcome.marker_path, plan.marker_bytes}}) {
    RARARODAR_TRY(verify_file_equals(path, bytes));
  }
  return outcome;
}

std::expected<std::string, MigrationError> verify_legacy_migration(const fs::path& data_folder) {
  // Each failure names the file at fault, so that the start-up can say which one to look at.
  auto at = [](std::string_view file) {
    return [file](MigrationError error) { return MigrationError{error.code, std::string(file)}; };
  };
  if (!is_absolute_without_parent_steps(data_folder)) return fail(MigrationErrorCode::PathUnsafe);
  RARARODAR_TRY(reject_reparse_points(data_folder));
  FileDescriptor folder(::open(data_folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (folder.get() < 0) return fail(MigrationErrorCode::PathUnsafe);

  auto marker_bytes = read_limited_file(data_folder / migration_marker_file_name);
  if (!marker_bytes) return std::unexpected(at(migration_marker_file_name)(marker_bytes.error()));
  auto marker = parse_legacy_migration_marker(*marker_bytes);
  if (!marker || marker->schema != migration_marker_schema || marker->migration_version != 1 ||
      !is_sha256_text(marker->source_sha256) || !is_sha256_text(marker->runtime_transformations_sha256) ||
      marker->macro_definition_sha256.size() > max_migrated_macros) {
    return fail(MigrationErrorCode::RecordInvalid, std::string(migration_marker_file_name));
  }
  auto runtime = read_limited_file(data_folder / runtime_transformations_file_name);
  if (!runtime) return std::unexpected(at(runtime_transformations_file_name)(runtime.error()));
  if (sha256_text(*runtime) != marker->runtime_transformations_sha256) {
    return fail(MigrationErrorCode::ContentMismatch, std::string(runtime_transformations_file_name));
  }
  for (const auto& [name, digest] : marker->macro_definition_sha256) {
    if (!is_migrated_definition_file_name(name) || !is_sha256_text(digest)) {
      return fail(MigrationErrorCode::RecordInvalid, std::string(migration_marker_file_name));
    }
    if (auto same = verify_file_digest(data_folder / name, digest); !same) return std::unexpected(at(name)(same.error()));
  }
  return std::move(*runtime);
}

}  // namespace rararodar
