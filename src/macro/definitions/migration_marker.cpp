#include "macro/definitions/migration_marker.h"

namespace rararodar {
namespace {

std::optional<std::map<std::string, std::string>> read_digest_map(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  std::map<std::string, std::string> out;
  for (const auto& item : value.items()) {
    if (!item.value().is_string()) return std::nullopt;
    out[item.key()] = item.value().get<std::string>();
  }
  return out;
}

std::expected<LegacyMigrationMarker, RecordReadError> read_array_form(const nlohmann::json& value) {
  const RecordReadError bad{"LegacyMigrationMarker: malformed array form"};
  if (value.size() != 7 || !value[0].is_string() || !value[2].is_string() || !value[5].is_string()) {
    return std::unexpected(bad);
  }
  auto version = json_unsigned(value[1], UINT32_MAX);
  auto custom_count = json_unsigned(value[3]);
  auto macro_count = json_unsigned(value[4]);
  auto digests = read_digest_map(value[6]);
  if (!version || !custom_count || !macro_count || !digests) return std::unexpected(bad);
  return LegacyMigrationMarker{value[0].get<std::string>(), static_cast<uint32_t>(*version),
                               value[2].get<std::string>(), *custom_count,
                               *macro_count,                value[5].get<std::string>(),
                               std::move(*digests)};
}

}  // namespace

std::expected<LegacyMigrationMarker, RecordReadError> parse_legacy_migration_marker(std::string_view bytes) {
  // The digest map alone may repeat a name (the later value wins), in the object and in the array form.
  auto value = parse_record_document(bytes, [](std::span<const std::string> path) {
    return path.size() == 1 && (path[0] == "macroDefinitionSha256" || path[0].empty());
  });
  if (!value) return std::unexpected(value.error());
  if (value->is_array()) return read_array_form(*value);
  RecordFields fields(*value,
                      {"schema", "migrationVersion", "sourceSha256", "sourceCustomCount", "sourceMacroCount",
                       "runtimeTransformationsSha256", "macroDefinitionSha256"},
                      "LegacyMigrationMarker");
  LegacyMigrationMarker marker;
  marker.schema = fields.text("schema");
  marker.migration_version = static_cast<uint32_t>(fields.unsigned_integer("migrationVersion", UINT32_MAX));
  marker.source_sha256 = fields.text("sourceSha256");
  marker.source_custom_count = fields.unsigned_integer("sourceCustomCount", UINT64_MAX);
  marker.source_macro_count = fields.unsigned_integer("sourceMacroCount", UINT64_MAX);
  marker.runtime_transformations_sha256 = fields.text("runtimeTransformationsSha256");
  if (const auto* digests = fields.member("macroDefinitionSha256", true)) {
    auto map = read_digest_map(*digests);
    if (!map) {
      fields.fail("macroDefinitionSha256 is not an object of strings");
    } else {
      marker.macro_definition_sha256 = std::move(*map);
    }
  }
  if (fields.error()) return std::unexpected(*fields.error());
  return marker;
}

std::string write_migration_marker(const LegacyMigrationMarker& marker) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["schema"] = marker.schema;
  out["migrationVersion"] = marker.migration_version;
  out["sourceSha256"] = marker.source_sha256;
  out["sourceCustomCount"] = marker.source_custom_count;
  out["sourceMacroCount"] = marker.source_macro_count;
  out["runtimeTransformationsSha256"] = marker.runtime_transformations_sha256;
  out["macroDefinitionSha256"] = nlohmann::ordered_json::object();
  for (const auto& [name, digest] : marker.macro_definition_sha256) out["macroDefinitionSha256"][name] = digest;
  return write_json_compact(out);
}

}  // namespace rararodar
