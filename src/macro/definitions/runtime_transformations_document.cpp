#include "macro/definitions/runtime_transformations_document.h"

namespace rararodar {
namespace {

std::optional<CustomAiDefinition> read_custom_ai_definition(const nlohmann::json& value, RecordFields& parent) {
  RecordFields fields(value,
                      {"id", "name", "description", "iconName", "promptTemplate", "inputFormat", "outputFormat",
                       "enabled", "needsReview", "legacyRaw"},
                      "CustomAiDefinition");
  CustomAiDefinition definition;
  definition.id = fields.text("id");
  definition.name = fields.text_or("name", "");
  definition.description = fields.text_or("description", "");
  definition.icon_name = fields.text_or("iconName", "Bot");
  definition.prompt_template = fields.text("promptTemplate");
  definition.input_format = fields.text("inputFormat");
  definition.output_format = fields.text("outputFormat");
  definition.enabled = fields.boolean_or("enabled", true);
  definition.needs_review = fields.boolean_or("needsReview", false);
  if (fields.error()) {
    parent.fail(fields.error()->message);
    return std::nullopt;
  }
  return definition;
}

std::optional<RuntimeMacroEntry> read_runtime_macro_entry(const nlohmann::json& value, RecordFields& parent) {
  RecordFields fields(value, {"id", "definitionFile", "enabled", "needsReview"}, "RuntimeMacroEntry");
  RuntimeMacroEntry entry;
  entry.id = fields.text("id");
  entry.definition_file = fields.text("definitionFile");
  entry.enabled = fields.boolean_or("enabled", true);
  entry.needs_review = fields.boolean_or("needsReview", false);
  if (fields.error()) {
    parent.fail(fields.error()->message);
    return std::nullopt;
  }
  return entry;
}

}  // namespace

std::expected<RuntimeTransformationsDocument, RecordReadError> parse_runtime_transformations_document(
    std::string_view bytes) {
  // Only the legacy command kept in "legacyRaw" may repeat a key; it is read as the earlier generation wrote it.
  auto value = parse_record_document(bytes, [](std::span<const std::string> path) {
    return path.size() >= 3 && path[0] == "customAi" && path[2] == "legacyRaw";
  });
  if (!value) return std::unexpected(value.error());
  RecordFields fields(*value, {"schema", "customAi", "macros", "consentEpoch", "approvalFile"},
                      "RuntimeTransformationsDocument");
  RuntimeTransformationsDocument document;
  document.schema = fields.text("schema");
  if (const auto* custom = fields.array_member("customAi", false)) {
    for (const auto& element : *custom) {
      auto definition = read_custom_ai_definition(element, fields);
      if (!definition) break;
      document.custom_ai.push_back(std::move(*definition));
    }
  }
  if (const auto* macros = fields.array_member("macros", false)) {
    for (const auto& element : *macros) {
      auto entry = read_runtime_macro_entry(element, fields);
      if (!entry) break;
      document.macros.push_back(std::move(*entry));
    }
  }
  document.consent_epoch = fields.nullable_text("consentEpoch");
  document.approval_file = fields.nullable_text("approvalFile");
  if (fields.error()) return std::unexpected(*fields.error());
  return document;
}

}  // namespace rararodar
