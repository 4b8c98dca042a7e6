/*
 * Maps the JSON of the runtime transformations onto the record types of the header.
 * parse_runtime_transformations_document reads the whole text as one object and hands each element
 * of its two lists to the reader for that element type. This layer settles names, types and
 * presence; the meaning of the values is judged later by the builder.
 */
#include "macro/definitions/runtime_transformations_document.h"

namespace rararodar {
namespace {

// Prompt and formats must be present even for a disabled entry, though they may be empty strings
// as far as this reader is concerned. For absent optional members the initialisers in the struct
// matter: enabled, and not held for review.
[[nodiscard]] JsonRecordResult<CustomAiDefinition> read_custom_ai_definition(JsonRecordReader& reader) {
  return read_mapped_record<CustomAiDefinition>(
      reader, "CustomAiDefinition", [](JsonRecordMap& map, CustomAiDefinition& definition) {
        constexpr auto optional = FieldPresence::Optional;
        map.field("id", definition.id)
            .field("name", definition.name, optional)
            .field("description", definition.description, optional)
            .field("iconName", definition.icon_name, optional)
            .field("promptTemplate", definition.prompt_template)
            .field("inputFormat", definition.input_format)
            .field("outputFormat", definition.output_format)
            .field("enabled", definition.enabled, optional)
            .field("needsReview", definition.needs_review, optional)
            // The command as the earlier generation wrote it, repeated keys and all; kept for its shape only.
            .any("legacyRaw", optional)
            .object_form_only();
      });
}

// Both flags are optional here too, so an entry of just `id` and `definitionFile` describes an
// enabled macro.
[[nodiscard]] JsonRecordResult<RuntimeMacroEntry> read_runtime_macro_entry(JsonRecordReader& reader) {
  auto fields = [](JsonRecordMap& map, RuntimeMacroEntry& entry) {
    map.field("id", entry.id)
        .field("definitionFile", entry.definition_file)
        .field("enabled", entry.enabled, FieldPresence::Optional)
        .field("needsReview", entry.needs_review, FieldPresence::Optional)
        .object_form_only();
  };
  return read_mapped_record<RuntimeMacroEntry>(reader, "RuntimeMacroEntry", fields);
}

}  // namespace

JsonRecordResult<RuntimeTransformationsDocument> parse_runtime_transformations_document(std::string_view bytes) {
  return read_whole_json<RuntimeTransformationsDocument>(bytes, [](JsonRecordReader& reader) {
    return read_mapped_record<RuntimeTransformationsDocument>(
        reader, "RuntimeTransformationsDocument", [](JsonRecordMap& map, RuntimeTransformationsDocument& document) {
          constexpr auto optional = FieldPresence::Optional;
          // `schema` is the one required member; a document without lists is well formed and
          // describes no entries.
          map.field("schema", document.schema)
              .field(
                  "customAi", document.custom_ai,
                  [](JsonRecordReader& list) { return read_list<CustomAiDefinition>(list, read_custom_ai_definition); },
                  optional)
              .field(
                  "macros", document.macros,
                  [](JsonRecordReader& list) { return read_list<RuntimeMacroEntry>(list, read_runtime_macro_entry); },
                  optional)
              .field("consentEpoch", document.consent_epoch, optional)
              .field("approvalFile", document.approval_file, optional)
              .object_form_only();
        });
  });
}

}  // namespace rararodar
