#pragma once

#include "macro/definitions/custom_ai_commands_document.h"
#include "macro/definitions/runtime_definitions.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace rararodar {

// The user's custom AI commands and the ids of runtime definitions they deleted. Owned by the main program
// behind its "custom AI store" lock; the store takes no lock and never reloads by itself.
class CustomAiCommandStore {
 public:
  [[nodiscard]] static std::expected<CustomAiCommandStore, CustomAiStoreError> open(const std::filesystem::path& path);

  // The store is unchanged on failure.
  [[nodiscard]] CustomAiStoreResult add(const CustomAiCommandEntry& command);
  [[nodiscard]] CustomAiStoreResult save(const CustomAiCommandEntry& command, const RuntimeDefinitions& definitions);
  [[nodiscard]] CustomAiStoreResult remove(std::string_view id, const RuntimeDefinitions& definitions);

  const CustomAiCommandMap& commands() const { return stored_.commands; }
  const IdSet& deleted_ids() const { return stored_.deleted_ids; }

 private:
  [[nodiscard]] CustomAiStoreResult update(const CustomAiCommandEntry& command);
  [[nodiscard]] CustomAiStoreResult remove_own(std::string_view id);
  [[nodiscard]] CustomAiStoreResult commit(std::string_view id, const std::optional<CustomAiCommandEntry>& command, bool must_exist);

  std::filesystem::path path_;
  std::optional<std::string> last_known_bytes_;
  StoredCustomAiCommands stored_;
};

// The runtime definitions with stored commands in place of (and deleted ids hiding) custom AI definitions.
[[nodiscard]] std::expected<RuntimeDefinitions, RuntimeDefinitionsError> register_custom_ai_definitions(
    const CustomAiCommandStore& store, const RuntimeDefinitions& definitions);

}  // namespace rararodar
