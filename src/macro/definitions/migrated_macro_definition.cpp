#include "macro/definitions/migrated_macro_definition.h"

#include "common/atomic_file.h"
#include "common/digest.h"
#include "common/json.h"
#include "common/text_trim.h"
#include "common/utf.h"
#include "macro/definitions/definition_rules.h"
#include "macro/definitions/definitions_file.h"

namespace rararodar {
namespace {

std::string text_or(const nlohmann::json& object, const char* key, std::string fallback) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : fallback;
}

nlohmann::json value_or(const nlohmann::json& object, const char* key, nlohmann::json fallback) {
  auto it = object.find(key);
  return it != object.end() ? *it : fallback;
}

bool is_blank(std::string_view text) { return !is_valid_utf8(text) || trim_unicode_whitespace(text).empty(); }

}  // namespace

std::string migrated_definition_file_name(std::string_view definition_bytes) {
  return "legacy-macro-" + sha256_text(definition_bytes).substr(7, 32) + ".json";
}

std::optional<nlohmann::json> parse_legacy_json(std::string_view bytes, size_t max_bytes) {
  JsonReadOptions options;
  options.max_bytes = max_bytes;
  options.max_depth = 128;
  auto value = read_json(bytes, options);
  if (!value) return std::nullopt;
  return std::move(*value);
}

std::expected<nlohmann::json, LegacyMacroError> convert_legacy_macro(const nlohmann::json& legacy) {
  auto id = legacy.find("Id");
  if (id == legacy.end() || !id->is_string()) return std::unexpected(LegacyMacroError::IdMissing);
  if (!is_definition_id(id->get<std::string>())) return std::unexpected(LegacyMacroError::IdInvalid);
  auto steps_it = legacy.find("Steps");
  if (steps_it != legacy.end() && !steps_it->is_array()) return std::unexpected(LegacyMacroError::StepsInvalid);
  nlohmann::json steps = steps_it != legacy.end() ? *steps_it : nlohmann::json::array();

  std::string script = text_or(legacy, "Script", "");
  std::string trust = text_or(legacy, "TrustLevel", "Reviewed");
  std::string input_type = text_or(legacy, "InputType", "Text");
  std::string output_type = text_or(legacy, "OutputType", "Text");
  uint64_t version = 1;
  if (auto v = legacy.find("Version"); v != legacy.end() && v->is_number_unsigned()) version = v->get<uint64_t>();

  nlohmann::json out = nlohmann::json::object();
  out["createdAtUtc"] = value_or(legacy, "CreatedAtUtc", nullptr);
  out["createdBy"] = text_or(legacy, "CreatedBy", "");
  out["description"] = text_or(legacy, "Description", "");
  if (!is_blank(script)) {
    out["executionSource"] = {{"javascript", script}, {"kind", "JavaScript"}};
  } else {
    out["executionSource"] = {{"kind", "LegacySteps"}, {"legacySteps", steps}};
  }
  out["inputType"] = input_type;
  out["inputTypes"] = value_or(legacy, "InputTypes", nlohmann::json::array({input_type}));
  out["isEnabled"] = false;
  out["lastEditedAtUtc"] = value_or(legacy, "LastEditedAtUtc", nullptr);
  out["legacyRaw"] = legacy;
  out["legacyStepsRaw"] = steps;
  out["macroId"] = id->get<std::string>();
  out["macroSchemaVersion"] = version;
  out["migrationReviewReasons"] = {
      {"capabilityRequiresRecalculation", true},
      {"formatUnsupported", input_type == "Image" || output_type == "Image"},
      {"legacyTrustRequiresReview", trust != "PrivilegedReviewed"},
      {"sourceMissing", is_blank(script) && steps.empty()},
  };
  out["name"] = text_or(legacy, "Name", "");
  out["needsReview"] = true;
  out["outputType"] = output_type;
  out["requiredCapabilities"] = value_or(legacy, "RequiredCapabilities", nlohmann::json::array());
  out["riskLevel"] = text_or(legacy, "RiskLevel", "Low");
  out["schema"] = "rararodar-macro-definition-v2";
  out["trustLevel"] = trust;
  return out;
}

std::optional<MigratedDefinitionFile> read_migrated_definition(const std::filesystem::path& path,
                                                               std::string_view macro_id) {
  auto bytes = read_definitions_file(path);
  if (!bytes) return std::nullopt;
  auto value = parse_legacy_json(*bytes, max_definitions_file_bytes);
  if (!value || !value->is_object()) return std::nullopt;
  auto schema = value->find("schema");
  auto id = value->find("macroId");
  if (schema == value->end() || !schema->is_string() || *schema != "rararodar-macro-definition-v2") return std::nullopt;
  if (id == value->end() || !id->is_string() || id->get<std::string>() != macro_id) return std::nullopt;
  return MigratedDefinitionFile{std::move(*value), std::move(*bytes)};
}

std::optional<MigratedMacroSummary> read_migrated_macro_summary(const std::filesystem::path& path,
                                                                std::string_view macro_id) {
  auto file = read_migrated_definition(path, macro_id);
  if (!file) return std::nullopt;
  auto name = file->value.find("name");
  auto description = file->value.find("description");
  if (name == file->value.end() || !name->is_string()) return std::nullopt;
  if (description == file->value.end() || !description->is_string()) return std::nullopt;
  std::string trimmed_name(trim_unicode_whitespace(name->get_ref<const std::string&>()));
  std::string trimmed_description(trim_unicode_whitespace(description->get_ref<const std::string&>()));
  if (trimmed_name.empty() || count_code_points(trimmed_name) > 200 || count_code_points(trimmed_description) > 1000) {
    return std::nullopt;
  }
  return MigratedMacroSummary{std::move(trimmed_name), std::move(trimmed_description)};
}

}  // namespace rararodar
