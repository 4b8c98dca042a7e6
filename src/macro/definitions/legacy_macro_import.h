#pragma once

#include "macro/definitions/migration_files.h"
#include "macro/definitions/native_macro_store.h"
#include "macro/definitions/runtime_definitions.h"

#include <filesystem>
#include <optional>

namespace rararodar {

inline constexpr std::string_view imported_ids_file_name = "legacy-macro-imported-ids.json";

// Offers each migrated legacy macro once to the native macro store and records its id; gives every
// recorded id (earlier ones included). A macro that cannot be imported yet is left for the next start.
[[nodiscard]] std::expected<IdSet, MigrationError> import_legacy_macros(const std::filesystem::path& data_folder,
                                                          const RuntimeDefinitions& definitions,
                                                          NativeMacroStore& store);

// The native macro a migrated definition becomes, when its file is vouched for by the marker. It comes
// in disabled: a legacy macro runs only after the user has reviewed and saved it in the editor.
std::optional<NativeMacroInput> migrated_macro_to_native_input(const std::filesystem::path& definition_path,
                                                               std::string_view macro_id);

// "移行マクロ " + the first 12 characters of the id.
std::string migrated_macro_default_name(std::string_view macro_id);

}  // namespace rararodar
