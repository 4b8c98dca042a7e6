#include "macro/definitions/definitions_startup.h"

#include "common/try.h"
#include "macro/definitions/legacy_macro_import.h"
#include "macro/definitions/legacy_migration.h"

#include <sys/stat.h>

namespace rararodar {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view custom_ai_file_name = "custom-ai-commands.json";

std::string turned_off_message(std::string_view file) {
  return "マクロ定義ファイル「" + std::string(file) +
         "」が壊れているか、移行時の内容と一致しません。マクロを無効にして起動しました。"
         "ファイルを元に戻すか取り除いてから再起動してください。";
}

bool is_regular_file_here(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The earlier generation kept its definitions in the data folder's own settings.json; a settings file by
// another name or a missing one has nothing to migrate.
bool has_legacy_source(const fs::path& settings_path) {
  return settings_path.filename() == "settings.json" && is_regular_file_here(settings_path);
}

RuntimeDefinitions empty_definitions(const fs::path& data_folder) {
  RuntimeDefinitions empty;
  empty.source = data_folder / runtime_transformations_file_name;
  return empty;
}

// Advanced launches record their approvals somewhere even when no document names a store, as on a first
// start; a store the document names is kept.
RuntimeDefinitions with_approval_store(RuntimeDefinitions definitions, const fs::path& data_folder) {
  if (!definitions.approval_file && !data_folder.empty()) {
    definitions.approval_file = data_folder / kDefaultApprovalFileName;
  }
  return definitions;
}

[[nodiscard]] std::expected<RuntimeDefinitions, RuntimeDefinitionsError> load_or_migrate(const fs::path& settings_path,
                                                                          const fs::path& data_folder) {
  auto loaded = RARARODAR_TRY(load_runtime_transformations(data_folder));
  if (loaded) return std::move(*loaded);
  if (!has_legacy_source(settings_path)) return empty_definitions(data_folder);
  auto migrated = run_legacy_runtime_migration(settings_path, data_folder);
  if (!migrated) {
    std::string file = migrated.error().code == MigrationErrorCode::OutputTooLarge ? "settings.json"
                                                                                    : migrated.error().field;
    return std::unexpected(RuntimeDefinitionsError{"runtime_migration_not_verified",
                                                   file.empty() ? std::string("settings.json") : file});
  }
  return load_migrated_runtime_transformations(data_folder);
}

}  // namespace

std::expected<RuntimeDefinitions, RuntimeDefinitionsError> compose_runtime_definitions(
    const RuntimeDefinitions& loaded, const CustomAiCommandStore* custom_ai_store,
    const NativeMacroStore* native_store) {
  RuntimeDefinitions out = loaded;
  if (custom_ai_store) {
    auto registered = RARARODAR_TRY(register_custom_ai_definitions(*custom_ai_store, out));
    out = std::move(registered);
  }
  if (native_store) {
    for (const auto& entry : native_store->list()) {
      fs::path definition = native_store->data_folder() / entry.definition_file;
      auto existing = out.macros.find(entry.id);
      bool replaces_held = existing != out.macros.end() && existing->second.needs_review;
      if ((existing != out.macros.end() && !replaces_held) || !is_definition_id(entry.id) ||
          !is_regular_file_here(definition)) {
        return std::unexpected(RuntimeDefinitionsError{"runtime_definitions_duplicate", entry.definition_file});
      }
      out.macros.insert_or_assign(entry.id, RuntimeMacro{entry.id, definition, entry.name, entry.enabled, false});
    }
  }
  return out;
}

MacroDefinitionsAtStart load_macro_definitions_at_start(const fs::path& settings_path) {
  fs::path data_folder = settings_path.parent_path();
  MacroDefinitionsAtStart start;
  start.data_folder = data_folder;
  auto turn_off = [&](std::string_view file) {
    start.macro_runtime_enabled = false;
    if (start.macro_runtime_message.empty()) start.macro_runtime_message = turned_off_message(file);
  };

  RuntimeDefinitions loaded = empty_definitions(data_folder);
  if (auto definitions = load_or_migrate(settings_path, data_folder)) {
    loaded = std::move(*definitions);
  } else {
    turn_off(definitions.error().file.empty() ? runtime_transformations_file_name : definitions.error().file);
  }

  if (!data_folder.empty()) {
    if (auto store = CustomAiCommandStore::open(data_folder / custom_ai_file_name)) {
      start.custom_ai_store = std::move(*store);
    } else {
      turn_off(custom_ai_file_name);
    }
  }
  if (auto store = NativeMacroStore::load(data_folder)) start.native_store = std::move(*store);

  if (start.native_store && start.macro_runtime_enabled) {
    auto imported = import_legacy_macros(data_folder, loaded, *start.native_store);
    if (imported) {
      loaded = without_runtime_macros(loaded, *imported);
    } else {
      turn_off(imported_ids_file_name);
    }
  }
  if (!start.macro_runtime_enabled) {
    // Only what the stores vouch for stays; nothing of the document at fault runs.
    loaded = empty_definitions(data_folder);
  }

  start.loaded = with_approval_store(std::move(loaded), data_folder);
  auto composed = compose_runtime_definitions(start.loaded, start.custom_ai_store ? &*start.custom_ai_store : nullptr,
                                              start.native_store ? &*start.native_store : nullptr);
  if (composed) {
    start.definitions = std::move(*composed);
  } else {
    turn_off(composed.error().file.empty() ? runtime_transformations_file_name : composed.error().file);
    start.loaded = with_approval_store(empty_definitions(data_folder), data_folder);
    start.definitions = start.loaded;
  }
  return start;
}

}  // namespace rararodar
