#pragma once

#include "macro/definitions/custom_ai_command_store.h"
#include "macro/definitions/native_macro_store.h"
#include "macro/definitions/runtime_definitions.h"

#include <filesystem>
#include <optional>
#include <string>

namespace rararodar {

// The approval store of advanced launches when the runtime document names none.
inline constexpr std::string_view kDefaultApprovalFileName = "macro-approvals.json";

// What the start-up keeps of the macro definitions. A damaged or drifted macro file never stops the
// program: the macro runtime is off for the run and `macro_runtime_message` names the file and what to do.
struct MacroDefinitionsAtStart {
  std::filesystem::path data_folder;  // where the stores keep their files
  RuntimeDefinitions loaded;       // the document's definitions, before the stores are composed over them
  RuntimeDefinitions definitions;  // what the program runs with
  std::optional<CustomAiCommandStore> custom_ai_store;  // none: the store cannot be used this run
  std::optional<NativeMacroStore> native_store;         // none: the store cannot be used this run
  bool macro_runtime_enabled = true;
  std::string macro_runtime_message;
};

// Loads the runtime document (migrating the legacy settings once when there is none), opens the custom AI
// command store, loads the native macro store, imports migrated legacy macros, and composes the result.
MacroDefinitionsAtStart load_macro_definitions_at_start(const std::filesystem::path& settings_path);

// The custom AI store's commands over the runtime document, and the native macros beside its macros.
[[nodiscard]] std::expected<RuntimeDefinitions, RuntimeDefinitionsError> compose_runtime_definitions(
    const RuntimeDefinitions& loaded, const CustomAiCommandStore* custom_ai_store,
    const NativeMacroStore* native_store);

}  // namespace rararodar
