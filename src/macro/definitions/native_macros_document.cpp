#include "macro/definitions/native_macros_document.h"

#include "common/json_writing.h"

namespace rararodar {
namespace {

constexpr std::string_view native_macros_schema = "rararodar-native-macros-v1";

[[nodiscard]] JsonRecordResult<NativeMacroEntry> read_entry(JsonRecordReader& reader) {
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

void write_entry(JsonObjectWriter& writer, const NativeMacroEntry& entry) {
  writer.field("id", entry.id)
      .field("name", entry.name)
      .field("description", entry.description)
      .field("script", entry.script)
      .field("inputTypes", entry.input_types)
      .field("outputType", entry.output_type)
      .field("enabled", entry.enabled)
      .field("capabilities", entry.capabilities)
      .field("riskLevel", entry.risk_level)
      .field("definitionFile", entry.definition_file);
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

std::string write_native_macros_document(const std::vector<NativeMacroEntry>& entries) {
  std::string out = write_mapped_record(
      entries,
      [](JsonObjectWriter& document, const std::vector<NativeMacroEntry>& macros) {
        document.field("schema", native_macros_schema).records("macros", macros, write_entry);
      },
      pretty_json);
  out.push_back('\n');
  return out;
}

}  // namespace rararodar
