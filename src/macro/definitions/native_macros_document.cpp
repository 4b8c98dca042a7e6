#include "macro/definitions/native_macros_document.h"

namespace rararodar {
namespace {

constexpr std::string_view native_macros_schema = "rararodar-native-macros-v1";

std::optional<NativeMacroEntry> read_entry(const nlohmann::json& value, RecordFields& document) {
  RecordFields fields(value,
                      {"id", "name", "description", "script", "inputTypes", "outputType", "enabled", "capabilities",
                       "riskLevel", "definitionFile"},
                      "MacroWire");
  NativeMacroEntry entry;
  entry.id = fields.text("id");
  entry.name = fields.text("name");
  entry.description = fields.text_or("description", "");
  entry.script = fields.text("script");
  entry.input_types = fields.text_set("inputTypes");
  entry.output_type = fields.text("outputType");
  entry.enabled = fields.boolean("enabled");
  entry.capabilities = fields.text_set("capabilities");
  entry.risk_level = fields.text("riskLevel");
  entry.definition_file = fields.text("definitionFile");
  if (fields.error()) {
    document.fail(fields.error()->message);
    return std::nullopt;
  }
  return entry;
}

}  // namespace

std::expected<NativeMacrosDocument, RecordReadError> read_native_macros_document(std::string_view bytes) {
  auto value = parse_record_document(bytes);
  if (!value) return std::unexpected(value.error());
  RecordFields fields(*value, {"schema", "macros"}, "Document");
  NativeMacrosDocument document;
  document.schema = fields.text("schema");
  if (const auto* macros = fields.array_member("macros", true)) {
    for (const auto& element : *macros) {
      auto entry = read_entry(element, fields);
      if (!entry) break;
      document.macros.push_back(std::move(*entry));
    }
  }
  if (fields.error()) return std::unexpected(*fields.error());
  return document;
}

nlohmann::ordered_json serialize_native_macro_entry(const NativeMacroEntry& entry) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["id"] = entry.id;
  out["name"] = entry.name;
  out["description"] = entry.description;
  out["script"] = entry.script;
  out["inputTypes"] = entry.input_types;
  out["outputType"] = entry.output_type;
  out["enabled"] = entry.enabled;
  out["capabilities"] = entry.capabilities;
  out["riskLevel"] = entry.risk_level;
  out["definitionFile"] = entry.definition_file;
  return out;
}

std::string write_native_macros_document(const std::vector<NativeMacroEntry>& entries) {
  nlohmann::ordered_json document = nlohmann::ordered_json::object();
  document["schema"] = native_macros_schema;
  document["macros"] = nlohmann::ordered_json::array();
  for (const auto& entry : entries) document["macros"].push_back(serialize_native_macro_entry(entry));
  return write_json_pretty(document, true);
}

}  // namespace rararodar
