#pragma once

#include "common/json_record.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace rararodar {

// runtime-transformations.migration.json: digests of everything the one-time legacy migration wrote.
struct LegacyMigrationMarker {
  std::string schema;
  uint32_t migration_version = 0;
  std::string source_sha256;
  uint64_t source_custom_count = 0;
  uint64_t source_macro_count = 0;
  std::string runtime_transformations_sha256;
  std::map<std::string, std::string> macro_definition_sha256;  // file name -> digest text
};

inline constexpr std::string_view migration_marker_schema = "rararodar-legacy-runtime-migration-v1";

// Strict: the seven keys, each once, or the seven values as an array in the same order.
[[nodiscard]] JsonRecordResult<LegacyMigrationMarker> parse_legacy_migration_marker(std::string_view bytes);

// Compact, fields in their own order, definition digests by file name; no final line feed.
std::string write_migration_marker(const LegacyMigrationMarker& marker);

}  // namespace rararodar
