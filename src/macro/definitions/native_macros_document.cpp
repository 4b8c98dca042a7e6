#include "macro/definitions/native_macros_document.h"

namespace rararodar {
namespace {

constexpr std::string_view native_macros_schema = "rararodar-native-macros-v1";

JsonRecordResult<NativeMacroEntry> read_entry(JsonRecordReader& reader) {
  return read_mapped_record<NativeMacroEntry>(reader, "MacroWire", [](JsonRecordMap& map, NativeMacroEntry& entry) {
    map.field("id", entry.id)
        .field("name", entry.name)
        .field("description", entry.description, FieldPresence::Optional)
        .field("script", entry.script)
        .field("inputTypes", entry.input_types)
        .field("outputType", entry.output_type)
        .field("enabled", entry.enabled)
        .field("capabilities", entry.capabilities)
        .field("riskLevel", entry.risk_level)
        .field("definitionFile", entry.definition_file)
        .object_form_only();
  });
}

}  // namespace

JsonRecordResult<NativeMacrosDocument> read_native_macros_document(std::string_view bytes) {
  return read_whole_json<NativeMacrosDocument>(bytes, [](JsonRecordReader& reader) {
    return read_mapped_record<NativeMacrosDocument>(
        reader, "Document", [](JsonRecordMap& map, NativeMacrosDocument& document) {
          map.field("schema", document.schema)
              .field("macros", document.macros,
                     [](JsonRecordReader& macros) { return read_list<NativeMacroEntry>(macros, read_entry); })
              .object_form_only();
        });
  });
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
