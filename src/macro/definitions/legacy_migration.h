#pragma once

#include "macro/definitions/migration_files.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace rararodar {

inline constexpr size_t max_legacy_settings_bytes = 16'777'216;
// The marker's verifier accepts this many definition files; a larger source is refused before writing.
inline constexpr size_t max_migrated_macros = 4096;

inline constexpr std::string_view runtime_transformations_file_name = "runtime-transformations.json";
inline constexpr std::string_view migration_marker_file_name = "runtime-transformations.migration.json";

struct MigrationPlan {
  std::string source_digest;
  std::string runtime_bytes;
  std::string marker_bytes;
  std::map<std::string, std::string> definitions;  // file name -> bytes
};

struct MigrationOutcome {
  std::filesystem::path runtime_path;
  std::filesystem::path marker_path;
  std::string source_digest;
  size_t definition_count = 0;
  bool already_migrated = false;
};

// One legacy custom command as a runtime custom AI definition; held for review unless it converts cleanly.
[[nodiscard]] std::expected<nlohmann::json, MigrationError> convert_legacy_custom_command(const nlohmann::json& legacy);

// Everything the migration writes for these settings bytes; pure and deterministic.
[[nodiscard]] std::expected<MigrationPlan, MigrationError> build_migration_plan(std::string_view settings_bytes);

// Runs between writing the definition files and reading the source again (tests change the source there).
struct MigrationHooks {
  std::function<void()> after_definitions_written;
};

// Writes the plan create-only (marker last), or verifies an earlier run when the marker exists.
[[nodiscard]] std::expected<MigrationOutcome, MigrationError> run_legacy_runtime_migration(
    const std::filesystem::path& settings_path, const std::filesystem::path& data_folder,
    const MigrationHooks& hooks = {});

// Proves the marker and every file it lists; gives the bytes of runtime-transformations.json.
[[nodiscard]] std::expected<std::string, MigrationError> verify_legacy_migration(const std::filesystem::path& data_folder);

}  // namespace rararodar
