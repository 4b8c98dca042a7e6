#pragma once

#include "macro/channel/broker_digest.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace rararodar {

enum class MigrationErrorCode : uint8_t {
  SourceTooLarge = 0,
  JsonFailure = 1,
  RecordInvalid = 2,
  SourceNotObject = 3,
  FieldInvalid = 4,  // carries the field name
  IdInvalid = 5,
  IdDuplicate = 6,
  OutputTooLarge = 7,
  SourceChanged = 8,
  ContentMismatch = 9,
  PathUnsafe = 10,
  IoFailure = 11,
};

struct MigrationError {
  MigrationErrorCode code;
  // FieldInvalid: "CustomCommands", "ClipboardMacros", "Steps" or "field"; a failed verification: the file.
  std::string field;

  bool operator==(const MigrationError&) const = default;
};

std::string describe(const MigrationError& error);

// The create-only file rules of the legacy migration: nothing is replaced or deleted, and an existing
// file is accepted only when it already holds the expected bytes.
inline constexpr size_t max_migrated_file_bytes = 1'048'576;

// Refuses a link anywhere on the path (the path itself and each existing ancestor).
[[nodiscard]] std::expected<void, MigrationError> reject_reparse_points(const std::filesystem::path& path);
[[nodiscard]] std::expected<void, MigrationError> write_new_migration_file(const std::filesystem::path& target, std::string_view bytes);
[[nodiscard]] std::expected<void, MigrationError> verify_file_equals(const std::filesystem::path& path, std::string_view bytes);
[[nodiscard]] std::expected<std::string, MigrationError> read_limited_file(const std::filesystem::path& path);
[[nodiscard]] std::expected<void, MigrationError> verify_file_digest(const std::filesystem::path& path, std::string_view digest_text);

// "legacy-macro-" + 32 hex digits of either case + ".json".
bool is_migrated_definition_file_name(std::string_view name);

}  // namespace rararodar
