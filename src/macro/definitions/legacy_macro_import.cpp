#include "macro/definitions/legacy_macro_import.h"

#include "common/atomic_file.h"
#include "common/json.h"
#include "common/text_trim.h"
#include "common/try.h"
#include "common/utf.h"
#include "macro/definitions/legacy_macro_script.h"
#include "macro/definitions/legacy_migration.h"
#include "macro/definitions/migrated_macro_definition.h"
#include "macro/definitions/migration_marker.h"

#include <sys/stat.h>

#include <cerrno>

namespace rararodar {
namespace fs = std::filesystem;
namespace {

std::unexpected<MigrationError> fail(MigrationErrorCode code) { return std::unexpected(MigrationError{code, {}}); }

[[nodiscard]] std::expected<IdSet, MigrationError> read_imported_ids(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return IdSet{};
    return fail(MigrationErrorCode::IoFailure);
  }
  if (!S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > max_migrated_file_bytes) {
    return fail(MigrationErrorCode::RecordInvalid);
  }
  auto bytes = read_file_bounded(path, max_migrated_file_bytes);
  if (!bytes) {
    return fail(bytes.error() == ReadFileError::Io ? MigrationErrorCode::IoFailure : MigrationErrorCode::RecordInvalid);
  }
  auto value = parse_legacy_json(*bytes, max_migrated_file_bytes);
  if (!value || !value->is_array()) return fail(MigrationErrorCode::RecordInvalid);
  IdSet ids;
  for (const auto& element : *value) {
    if (!element.is_string()) return fail(MigrationErrorCode::RecordInvalid);
    ids.insert(element.get<std::string>());
  }
  return ids;
}

[[nodiscard]] std::expected<void, MigrationError> record_id(const fs::path& path, const fs::path& data_folder, IdSet& ids,
                                              const std::string& id) {
  ids.insert(id);
  nlohmann::json array = nlohmann::json::array();
  for (const auto& recorded : ids) array.push_back(recorded);
  if (!write_file_atomically(path, write_json_compact(array), data_folder)) return fail(MigrationErrorCode::IoFailure);
  return {};
}

bool is_blank_text(const nlohmann::json& value) {
  return !value.is_string() || trim_unicode_whitespace(value.get_ref<const std::string&>()).empty();
}

}  // namespace

std::string migrated_macro_default_name(std::string_view macro_id) {
  return "移行マクロ " + std::string(macro_id.substr(0, 12));
}

std::optional<NativeMacroInput> migrated_macro_to_native_input(const fs::path& definition_path,
                                                               std::string_view macro_id) {
  auto definition = read_migrated_definition(definition_path, macro_id);
  if (!definition) return std::nullopt;
  auto marker_bytes = read_limited_file(definition_path.parent_path() / migration_marker_file_name);
  if (!marker_bytes) return std::nullopt;
  auto marker = parse_legacy_migration_marker(*marker_bytes);
  if (!marker || marker->schema != migration_marker_schema) return std::nullopt;
  std::string file_name = definition_path.filename().string();
  if (!is_valid_utf8(file_name)) return std::nullopt;
  auto vouched = marker->macro_definition_sha256.find(file_name);
  if (vouched == marker->macro_definition_sha256.end() || vouched->second != sha256_text(definition->bytes)) {
    return std::nullopt;
  }

  auto raw_it = definition->value.find("legacyRaw");
  if (raw_it == definition->value.end() || !raw_it->is_object()) return std::nullopt;
  const auto& raw = *raw_it;
  NativeMacroInput input;
  input.id = std::string(macro_id);
  auto name = raw.find("Name");
  input.name = name != raw.end() && !is_blank_text(*name) ? name->get<std::string>()
                                                          : migrated_macro_default_name(macro_id);
  auto description = raw.find("Description");
  input.description = description != raw.end() && description->is_string() ? description->get<std::string>() : "";
  if (auto types = raw.find("InputTypes"); types != raw.end() && types->is_array()) {
    for (const auto& type : *types) {
      if (!type.is_string()) return std::nullopt;
      input.input_types.insert(type.get<std::string>());
    }
  } else {
    auto type = raw.find("InputType");
    input.input_types.insert(type != raw.end() && type->is_string() ? type->get<std::string>() : "Text");
  }
  if (auto script = raw.find("Script"); script != raw.end() && !is_blank_text(*script)) {
    input.script = script->get<std::string>();
  } else {
    auto steps = raw.find("Steps");
    if (steps == raw.end() || !steps->is_array()) return std::nullopt;
    auto generated = generate_legacy_macro_script(*steps);
    if (!generated) return std::nullopt;
    input.script = std::move(*generated);
  }
  if (auto output = raw.find("OutputType"); output != raw.end() && output->is_string() && *output != "Text") {
    return std::nullopt;
  }
  input.output_type = "Text";
  // The definition's trust text proves nothing: the user enables the macro by saving it after review.
  input.enabled = false;
  return input;
}

std::expected<IdSet, MigrationError> import_legacy_macros(const fs::path& data_folder,
                                                          const RuntimeDefinitions& definitions,
                                                          NativeMacroStore& store) {
  fs::path ids_path = data_folder / imported_ids_file_name;
  auto recorded = RARARODAR_TRY(read_imported_ids(ids_path));
  IdSet store_ids;
  for (const auto& entry : store.list()) store_ids.insert(entry.id);

  for (const auto& [id, macro] : definitions.macros) {
    if (!macro.needs_review || recorded.contains(id)) continue;
    if (store_ids.contains(id)) {
      RARARODAR_TRY(record_id(ids_path, data_folder, recorded, id));
      continue;
    }
    auto input = migrated_macro_to_native_input(macro.definition_path, id);
    if (!input || !check_native_macro_input(*input)) continue;
    if (store.contains(id)) return fail(MigrationErrorCode::IoFailure);
    // A full store leaves the macro unrecorded for a later start rather than stopping this one.
    if (store.size() >= max_native_macros) break;
    if (!store.add(*input)) return fail(MigrationErrorCode::IoFailure);
    RARARODAR_TRY(record_id(ids_path, data_folder, recorded, id));
  }
  return recorded;
}

}  // namespace rararodar
