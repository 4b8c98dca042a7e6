#include "macro/definitions/native_macro_store.h"

#include "common/atomic_file.h"
#include "common/random.h"
#include "common/text_trim.h"
#include "common/try.h"
#include "common/utf.h"
#include "macro/definitions/capability_inference.h"
#include "macro/definitions/definition_v2.h"
#include "macro/definitions/definitions_file.h"

#include <algorithm>
#include <cctype>

namespace rararodar {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view store_file_name = "macro-commands.json";
constexpr std::string_view native_macros_schema = "rararodar-native-macros-v1";
constexpr std::string_view definition_prefix = "native-macro-";

std::unexpected<MacroStoreError> fail(MacroStoreError error) { return std::unexpected(error); }

bool is_native_definition_file_name(std::string_view name) {
  return name.size() >= 13 && name.starts_with(definition_prefix) && is_bare_json_file_name(name);
}

// Validates and returns the entry as it would be stored, without its definition file name.
[[nodiscard]] std::expected<NativeMacroEntry, MacroStoreError> validate_native_macro(const NativeMacroInput& input) {
  if (!is_definition_id(input.id)) return fail(MacroStoreError::InvalidId);
  if (!is_valid_utf8(input.name) || !is_valid_utf8(input.script) || !is_valid_utf8(input.description)) {
    return fail(MacroStoreError::InvalidFields);
  }
  std::string name(trim_unicode_whitespace(input.name));
  std::string script(trim_unicode_whitespace(input.script));
  bool fields_ok = !name.empty() && count_code_points(name) <= 200 && count_code_points(input.description) <= 2000 &&
                   !script.empty() && script.size() <= max_script_bytes && !input.input_types.empty() &&
                   std::ranges::all_of(input.input_types, [](const std::string& t) { return is_input_format(t); }) &&
                   input.output_type == "Text";
  if (!fields_ok) return fail(MacroStoreError::InvalidFields);
  auto analysis = infer_script_capabilities(script);
  if (!analysis) return fail(MacroStoreError::ScriptRejected);

  NativeMacroEntry entry;
  entry.id = input.id;
  entry.name = std::move(name);
  entry.description = input.description;
  entry.script = std::move(script);
  entry.input_types = input.input_types;
  entry.output_type = input.output_type;
  entry.enabled = input.enabled;
  for (auto capability : analysis->capabilities) entry.capabilities.emplace(capability_name(capability));
  entry.capabilities.emplace("ProcessExecute");
  NameSet names(entry.capabilities.begin(), entry.capabilities.end());
  entry.risk_level = risk_level_of(names);
  return entry;
}

NativeMacroInput entry_to_macro_input(const NativeMacroEntry& entry) {
  return {entry.id, entry.name, entry.description, entry.script, entry.input_types, entry.output_type, entry.enabled};
}

NameSet name_set(const std::set<std::string>& names) { return NameSet(names.begin(), names.end()); }

[[nodiscard]] std::expected<std::string, MacroStoreError> read_store_file(const fs::path& path) {
  auto bytes = read_definitions_file(path);
  if (bytes) return std::move(*bytes);
  return fail(bytes.error() == DefinitionsFileError::Invalid ? MacroStoreError::Invalid : MacroStoreError::Io);
}

void remove_ignoring_errors(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

}  // namespace

std::expected<std::map<std::string, NativeMacroEntry, std::less<>>, MacroStoreError> parse_macro_commands(
    std::string_view bytes) {
  auto document = read_native_macros_document(bytes);
  if (!document) return fail(MacroStoreError::Invalid);
  if (document->schema != native_macros_schema || document->macros.size() > max_native_macros) {
    return fail(MacroStoreError::Invalid);
  }
  std::map<std::string, NativeMacroEntry, std::less<>> entries;
  for (auto& entry : document->macros) {
    if (!is_definition_id(entry.id)) return fail(MacroStoreError::InvalidId);
    if (!is_native_definition_file_name(entry.definition_file)) return fail(MacroStoreError::Invalid);
    std::string id = entry.id;
    if (!entries.emplace(std::move(id), std::move(entry)).second) return fail(MacroStoreError::Invalid);
  }
  return entries;
}

std::expected<NativeMacroCheck, MacroStoreError> check_native_macro_input(const NativeMacroInput& input) {
  auto entry = RARARODAR_TRY(validate_native_macro(input));
  return NativeMacroCheck{entry.risk_level, name_set(entry.capabilities)};
}

std::expected<NativeMacroStore, MacroStoreError> NativeMacroStore::load(const fs::path& data_folder) {
  NativeMacroStore store;
  store.data_folder_ = data_folder;
  store.store_path_ = data_folder / store_file_name;
  auto bytes = read_definitions_file(store.store_path_);
  if (!bytes) {
    if (bytes.error() == DefinitionsFileError::NotFound) return store;
    return fail(bytes.error() == DefinitionsFileError::Invalid ? MacroStoreError::Invalid : MacroStoreError::Io);
  }
  auto entries = RARARODAR_TRY(parse_macro_commands(*bytes));
  for (const auto& [id, stored] : entries) {
    auto fresh = RARARODAR_TRY(validate_native_macro(entry_to_macro_input(stored)));
    if (fresh.name != stored.name || fresh.description != stored.description || fresh.script != stored.script ||
        fresh.capabilities != stored.capabilities || fresh.risk_level != stored.risk_level) {
      return fail(MacroStoreError::Invalid);
    }
    auto definition = read_definitions_file(data_folder / stored.definition_file);
    if (!definition) return fail(MacroStoreError::Invalid);
    auto authored = author_macro_definition(stored, stored.risk_level, name_set(stored.capabilities));
    if (!authored || *authored != *definition) return fail(MacroStoreError::Invalid);
  }
  store.entries_ = std::move(entries);
  store.last_known_bytes_ = std::move(*bytes);
  return store;
}

std::vector<NativeMacroEntry> NativeMacroStore::list() const {
  std::vector<NativeMacroEntry> rows;
  rows.reserve(entries_.size());
  for (const auto& [id, entry] : entries_) rows.push_back(entry);
  return rows;
}

fs::path NativeMacroStore::definition_path(std::string_view id) const {
  auto it = entries_.find(id);
  return it == entries_.end() ? fs::path() : data_folder_ / it->second.definition_file;
}

std::expected<void, MacroStoreError> NativeMacroStore::verify_unchanged() const {
  auto bytes = read_definitions_file(store_path_);
  if (!bytes) {
    if (bytes.error() == DefinitionsFileError::NotFound) {
      if (!last_known_bytes_) return {};
      return fail(MacroStoreError::ChangedOnDisk);
    }
    return fail(bytes.error() == DefinitionsFileError::Invalid ? MacroStoreError::Invalid : MacroStoreError::Io);
  }
  if (!last_known_bytes_ || *bytes != *last_known_bytes_) return fail(MacroStoreError::ChangedOnDisk);
  return {};
}

std::expected<void, MacroStoreError> NativeMacroStore::write_document(const Entries& entries) {
  std::vector<NativeMacroEntry> ordered;
  for (const auto& [id, entry] : entries) ordered.push_back(entry);
  std::string text = write_native_macros_document(ordered);
  if (text.size() - 1 >= max_definitions_file_bytes) return fail(MacroStoreError::Invalid);
  if (!write_file_atomically(store_path_, text, data_folder_)) return fail(MacroStoreError::WriteFailed);
  auto back = read_store_file(store_path_);
  if (!back || *back != text) return fail(MacroStoreError::WriteFailed);
  auto parsed = RARARODAR_TRY(parse_macro_commands(*back));
  if (!std::ranges::equal(parsed, entries)) return fail(MacroStoreError::WriteFailed);
  last_known_bytes_ = std::move(text);
  return {};
}

std::expected<void, MacroStoreError> NativeMacroStore::save(const NativeMacroInput& input, bool is_update) {
  RARARODAR_TRY(verify_unchanged());
  auto entry = RARARODAR_TRY(validate_native_macro(input));
  bool exists = entries_.contains(entry.id);
  if (!is_update && exists) return fail(MacroStoreError::DuplicateId);
  if (is_update && !exists) return fail(MacroStoreError::NotFound);

  if (!ensure_private_folder(data_folder_)) return fail(MacroStoreError::WriteFailed);
  auto uuid = new_uuid_v4();
  if (!uuid) return fail(MacroStoreError::WriteFailed);
  entry.definition_file = std::string(definition_prefix) + entry.id + "-" + format_uuid_lower(*uuid) + ".json";
  auto definition = RARARODAR_TRY(author_macro_definition(entry, entry.risk_level, name_set(entry.capabilities)));
  fs::path definition_path = data_folder_ / entry.definition_file;
  if (!write_file_atomically(definition_path, definition, data_folder_)) return fail(MacroStoreError::WriteFailed);
  auto back = read_store_file(definition_path);
  if (!back || *back != definition) return fail(MacroStoreError::WriteFailed);

  Entries copy = entries_;
  std::optional<std::string> replaced_file;
  if (auto it = copy.find(entry.id); it != copy.end()) {
    replaced_file = it->second.definition_file;
    copy.erase(it);
  }
  std::string id = entry.id;
  copy.emplace(std::move(id), std::move(entry));
  if (auto written = write_document(copy); !written) {
    remove_ignoring_errors(definition_path);
    return written;
  }
  entries_ = std::move(copy);
  if (replaced_file) remove_ignoring_errors(data_folder_ / *replaced_file);
  return {};
}

std::expected<void, MacroStoreError> NativeMacroStore::add(const NativeMacroInput& input) {
  if (entries_.size() >= max_native_macros) return fail(MacroStoreError::Invalid);
  if (entries_.contains(input.id)) return fail(MacroStoreError::DuplicateId);
  return save(input, false);
}

std::expected<void, MacroStoreError> NativeMacroStore::update(const NativeMacroInput& input) {
  if (!entries_.contains(input.id)) return fail(MacroStoreError::NotFound);
  return save(input, true);
}

std::expected<void, MacroStoreError> NativeMacroStore::remove(std::string_view id) {
  if (!is_definition_id(id)) return fail(MacroStoreError::InvalidId);
  RARARODAR_TRY(verify_unchanged());
  Entries copy = entries_;
  auto it = copy.find(id);
  if (it == copy.end()) return fail(MacroStoreError::NotFound);
  std::string removed_file = it->second.definition_file;
  copy.erase(it);
  RARARODAR_TRY(write_document(copy));
  entries_ = std::move(copy);
  remove_ignoring_errors(data_folder_ / removed_file);
  return {};
}

}  // namespace rararodar
