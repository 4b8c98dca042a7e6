#include "macro/definitions/migration_marker.h"

#include "common/json_writing.h"

namespace rararodar {

// The digest map may repeat a name (the later value wins), in the object and in the array form.
JsonRecordResult<LegacyMigrationMarker> parse_legacy_migration_marker(std::string_view bytes) {
  return read_whole_json<LegacyMigrationMarker>(bytes, [](JsonRecordReader& reader) {
    return read_mapped_record<LegacyMigrationMarker>(
        reader, "LegacyMigrationMarker", [](JsonRecordMap& map, LegacyMigrationMarker& marker) {
          map.field("schema", marker.schema)
              .field("migrationVersion", marker.migration_version)
              .field("sourceSha256", marker.source_sha256)
              .field("sourceCustomCount", marker.source_custom_count)
              .field("sourceMacroCount", marker.source_macro_count)
              .field("runtimeTransformationsSha256", marker.runtime_transformations_sha256)
              .field("macroDefinitionSha256", marker.macro_definition_sha256);
        });
  });
}

std::string write_migration_marker(const LegacyMigrationMarker& marker) {
  std::string out;
  JsonObjectWriter(out)
      .field("schema", marker.schema)
      .field("migrationVersion", marker.migration_version)
      .field("sourceSha256", marker.source_sha256)
      .field("sourceCustomCount", marker.source_custom_count)
      .field("sourceMacroCount", marker.source_macro_count)
      .field("runtimeTransformationsSha256", marker.runtime_transformations_sha256)
      .field("macroDefinitionSha256", marker.macro_definition_sha256)
      .close();
  return out;
}

}  // namespace rararodar
