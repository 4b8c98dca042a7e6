#include "macro/definitions/custom_ai_command_store.h"

#include "common/atomic_file.h"
#include "common/try.h"
#include "macro/definitions/definition_rules.h"
#include "macro/definitions/definitions_file.h"

namespace rararodar {
namespace {

std::unexpected<CustomAiStoreError> code(CustomAiStoreError error) { return std::unexpected(error); }

[[nodiscard]] std::expected<std::string, CustomAiStoreError> read_store_bytes(const std::filesystem::path& path) {
  auto bytes = read_definitions_file(path);
  if (bytes) return std::move(*bytes);
  return std::unexpected(bytes.error() == DefinitionsFileError::Invalid ? CustomAiStoreError::Invalid
                                                                        : CustomAiStoreError::Io);
}

}  // namespace

std::expected<CustomAiCommandStore, CustomAiStoreError> CustomAiCommandStore::open(const std::filesystem::path& path) {
  CustomAiCommandStore store;
  store.path_ = path;
  auto bytes = read_definitions_file(path);
  if (!bytes) {
    if (bytes.error() == DefinitionsFileError::NotFound) return store;
    return std::unexpected(bytes.error() == DefinitionsFileError::Invalid ? CustomAiStoreError::Invalid
                                                                          : CustomAiStoreError::Io);
  }
  auto stored = RARARODAR_TRY(read_custom_ai_commands_document(*bytes));
  store.stored_ = std::move(stored);
  store.last_known_bytes_ = std::move(*bytes);
  return store;
}

CustomAiStoreResult CustomAiCommandStore::add(const CustomAiCommandEntry& command) {
  auto valid = validate_custom_ai_command(command);
  if (!valid) return code(valid.error());
  if (stored_.commands.size() >= max_custom_ai_commands) return code(CustomAiStoreError::Invalid);
  if (stored_.commands.contains(valid->id)) return code(CustomAiStoreError::DuplicateId);
  return commit(valid->id, *valid, false);
}

CustomAiStoreResult CustomAiCommandStore::update(const CustomAiCommandEntry& command) {
  auto valid = validate_custom_ai_command(command);
  if (!valid) return code(valid.error());
  if (!stored_.commands.contains(valid->id)) return code(CustomAiStoreError::NotFound);
  return commit(valid->id, *valid, true);
}

CustomAiStoreResult CustomAiCommandStore::remove_own(std::string_view id) {
  if (!is_definition_id(id)) return code(CustomAiStoreError::InvalidId);
  if (!stored_.commands.contains(id)) return code(CustomAiStoreError::NotFound);
  return commit(id, std::nullopt, true);
}

CustomAiStoreResult CustomAiCommandStore::save(const CustomAiCommandEntry& command, const RuntimeDefinitions& definitions) {
  if (stored_.commands.contains(command.id)) return update(command);
  if (has_custom_ai_definition(definitions, command.id)) {
    if (stored_.deleted_ids.contains(command.id)) return code(CustomAiStoreError::NotFound);
    return add(command);
  }
  return code(CustomAiStoreError::NotFound);
}

CustomAiStoreResult CustomAiCommandStore::remove(std::string_view id, const RuntimeDefinitions& definitions) {
  if (stored_.commands.contains(id)) return remove_own(id);
  if (has_custom_ai_definition(definitions, id)) {
    if (stored_.deleted_ids.contains(id)) return code(CustomAiStoreError::NotFound);
    if (!is_definition_id(id)) return code(CustomAiStoreError::InvalidId);
    return commit(id, std::nullopt, false);
  }
  return code(CustomAiStoreError::NotFound);
}

CustomAiStoreResult CustomAiCommandStore::commit(std::string_view id,
                                                 const std::optional<CustomAiCommandEntry>& command, bool must_exist) {
  auto current = read_definitions_file(path_);
  if (!current) {
    if (current.error() != DefinitionsFileError::NotFound) {
      return code(current.error() == DefinitionsFileError::Invalid ? CustomAiStoreError::Invalid
                                                                   : CustomAiStoreError::Io);
    }
    if (last_known_bytes_) return code(CustomAiStoreError::ChangedOnDisk);
  } else if (!last_known_bytes_ || *current != *last_known_bytes_) {
    return code(CustomAiStoreError::ChangedOnDisk);
  }

  StoredCustomAiCommands copy = stored_;
  bool existed = copy.commands.contains(id);
  if (!command) {
    copy.deleted_ids.emplace(id);
    if (auto it = copy.commands.find(id); it != copy.commands.end()) copy.commands.erase(it);
  } else {
    if (auto it = copy.deleted_ids.find(id); it != copy.deleted_ids.end()) copy.deleted_ids.erase(it);
    copy.commands.insert_or_assign(std::string(id), *command);
  }
  if (must_exist && !existed) return code(CustomAiStoreError::NotFound);

  std::string text = write_custom_ai_commands_document(copy);
  if (text.size() - 1 > max_definitions_file_bytes - 1) return code(CustomAiStoreError::Invalid);
  if (!write_file_atomically(path_, text, path_.parent_path())) return code(CustomAiStoreError::WriteFailed);
  auto back = read_store_bytes(path_);
  if (!back || *back != text) return code(CustomAiStoreError::WriteFailed);
  auto reread = read_custom_ai_commands_document(*back);
  if (!reread) return code(reread.error());
  if (reread->commands != copy.commands || reread->deleted_ids != copy.deleted_ids) {
    return code(CustomAiStoreError::WriteFailed);
  }
  stored_ = std::move(copy);
  last_known_bytes_ = std::move(text);
  return {};
}

std::expected<RuntimeDefinitions, RuntimeDefinitionsError> register_custom_ai_definitions(
    const CustomAiCommandStore& store, const RuntimeDefinitions& definitions) {
  IdSet hidden = store.deleted_ids();
  std::vector<CustomAiCommandEntry> commands;
  for (const auto& [id, command] : store.commands()) {
    hidden.insert(id);
    commands.push_back(command);
  }
  return with_custom_ai_commands(without_custom_ai_definitions(definitions, hidden), commands);
}

}  // namespace rararodar
