#pragma once

#include "common/json_record.h"
#include "macro/definitions/runtime_definitions.h"

#include <cstdint>
#include <expected>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace rararodar {

// Why the custom AI command store refused a read or a change.
enum class CustomAiStoreError : uint8_t {
  Io = 0,
  Invalid = 1,
  InvalidId = 2,
  InvalidFields = 3,
  DuplicateId = 4,
  NotFound = 5,
  ChangedOnDisk = 6,
  WriteFailed = 7,
};
using CustomAiStoreResult = std::expected<void, CustomAiStoreError>;

// custom-ai-commands.json as read: commands in file order, deleted ids as a set.
struct CustomAiCommandsDocument {
  std::string schema;
  std::vector<CustomAiCommandEntry> commands;
  std::set<std::string> deleted_ids;
};

[[nodiscard]] JsonRecordResult<CustomAiCommandsDocument> parse_custom_ai_commands_document(std::string_view bytes);

using CustomAiCommandMap = std::map<std::string, CustomAiCommandEntry, std::less<>>;
struct StoredCustomAiCommands {
  CustomAiCommandMap commands;
  IdSet deleted_ids;
};

// The document's rules on top of the reader: schema, count, each command, the deleted ids.
[[nodiscard]] std::expected<StoredCustomAiCommands, CustomAiStoreError> read_custom_ai_commands_document(std::string_view bytes);

// The command with its name and prompt trimmed, or InvalidId / InvalidFields.
[[nodiscard]] std::expected<CustomAiCommandEntry, CustomAiStoreError> validate_custom_ai_command(const CustomAiCommandEntry& command);

// Pretty-printed with two spaces, commands in id order, deleted ids ascending, one final line feed.
std::string write_custom_ai_commands_document(const StoredCustomAiCommands& stored);

inline constexpr size_t max_custom_ai_commands = 1024;

}  // namespace rararodar
