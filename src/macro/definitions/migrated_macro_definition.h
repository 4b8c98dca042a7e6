#pragma once

#include "macro/channel/broker_digest.h"

#include <nlohmann/json.hpp>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace rararodar {

// Why a legacy macro cannot become a migrated definition.
enum class LegacyMacroError { IdMissing, IdInvalid, StepsInvalid };

// The migrated definition file of one legacy macro: everything it held, disabled and marked for review.
// Written compact with keys in byte order (`write_json_compact` of the result).
[[nodiscard]] std::expected<nlohmann::json, LegacyMacroError> convert_legacy_macro(const nlohmann::json& legacy);

// "legacy-macro-" + the first 32 hex digits of the bytes' digest + ".json".
std::string migrated_definition_file_name(std::string_view definition_bytes);

struct MigratedDefinitionFile {
  nlohmann::json value;
  std::string bytes;
};
std::optional<MigratedDefinitionFile> read_migrated_definition(const std::filesystem::path& path,
                                                               std::string_view macro_id);

struct MigratedMacroSummary {
  std::string name;
  std::string description;
};
std::optional<MigratedMacroSummary> read_migrated_macro_summary(const std::filesystem::path& path,
                                                                std::string_view macro_id);

// Standard JSON as the earlier generation wrote it: up to 128 levels, repeated keys keep the later value.
std::optional<nlohmann::json> parse_legacy_json(std::string_view bytes, size_t max_bytes);

}  // namespace rararodar
