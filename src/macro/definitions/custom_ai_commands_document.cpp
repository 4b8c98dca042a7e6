#include "macro/definitions/custom_ai_commands_document.h"

#include "common/json_writing.h"
#include "common/text_trim.h"
#include "common/try.h"
#include "common/utf.h"
#include "macro/definitions/definition_rules.h"

#include <algorithm>
#include <array>

namespace rararodar {
namespace {

constexpr std::string_view custom_ai_schema = "rararodar-native-custom-ai-v1";
constexpr std::array<std::string_view, 7> icon_names = {"Bot", "Edit", "Code", "Star", "Wand", "Document", "Translate"};

[[nodiscard]] JsonRecordResult<CustomAiCommandEntry> read_entry(JsonRecordReader& reader) {
  return read_mapped_record<CustomAiCommandEntry>(
      reader, "CustomAiCommandEntry", [](JsonRecordMap& map, CustomAiCommandEntry& entry) {
        map.field("id", entry.id)
            .field("name", entry.name)
            .field("description", entry.description, FieldPresence::Optional)
            .field("iconName", entry.icon_name)
            .field("promptTemplate", entry.prompt_template)
            .field("inputFormat", entry.input_format)
            .field("outputFormat", entry.output_format)
            .field("enabled", entry.enabled)
            .object_form_only();
      });
}

void write_entry(JsonObjectWriter& writer, const CustomAiCommandEntry& entry) {
  writer.field("id", entry.id)
      .field("name", entry.name)
      .field("description", entry.description)
      .field("iconName", entry.icon_name)
      .field("promptTemplate", entry.prompt_template)
      .field("inputFormat", entry.input_format)
      .field("outputFormat", entry.output_format)
      .field("enabled", entry.enabled);
}

}  // namespace

JsonRecordResult<CustomAiCommandsDocument> parse_custom_ai_commands_document(std::string_view bytes) {
  return read_whole_json<CustomAiCommandsDocument>(bytes, [](JsonRecordReader& reader) {
    return read_mapped_record<CustomAiCommandsDocument>(
        reader, "CustomAiCommandsDocument", [](JsonRecordMap& map, CustomAiCommandsDocument& document) {
          map.field("schema", document.schema)
              .field("commands", document.commands,
                     [](JsonRecordReader& commands) { return read_list<CustomAiCommandEntry>(commands, read_entry); })
              .field("deletedIds", document.deleted_ids, FieldPresence::Optional)
              .object_form_only();
        });
  });
}

std::expected<CustomAiCommandEntry, CustomAiStoreError> validate_custom_ai_command(const CustomAiCommandEntry& command) {
  if (!is_definition_id(command.id)) return std::unexpected(CustomAiStoreError::InvalidId);
  auto bad = std::unexpected(CustomAiStoreError::InvalidFields);
  if (!is_valid_utf8(command.name) || !is_valid_utf8(command.description) || !is_valid_utf8(command.prompt_template)) {
    return bad;
  }
  CustomAiCommandEntry out = command;
  out.name = std::string(trim_unicode_whitespace(command.name));
  out.prompt_template = std::string(trim_unicode_whitespace(command.prompt_template));
  if (out.name.empty() || count_code_points(out.name) > 200) return bad;
  if (count_code_points(out.description) > 2000) return bad;
  // Bytes, as the runtime composition counts them, so a stored command never fails a later start.
  if (out.prompt_template.empty() || out.prompt_template.size() > max_prompt_template_bytes) return bad;
  if (std::ranges::find(icon_names, out.icon_name) == icon_names.end()) return bad;
  if (!is_input_format(out.input_format) || !is_output_format(out.output_format)) return bad;
  return out;
}

std::expected<StoredCustomAiCommands, CustomAiStoreError> read_custom_ai_commands_document(std::string_view bytes) {
  auto document = parse_custom_ai_commands_document(bytes);
  if (!document || document->schema != custom_ai_schema || document->commands.size() > max_custom_ai_commands) {
    return std::unexpected(CustomAiStoreError::Invalid);
  }
  StoredCustomAiCommands stored;
  for (const auto& command : document->commands) {
    auto valid = RARARODAR_TRY(validate_custom_ai_command(command));
    std::string id = valid.id;
    if (!stored.commands.emplace(std::move(id), std::move(valid)).second) {
      return std::unexpected(CustomAiStoreError::DuplicateId);
    }
  }
  for (const auto& id : document->deleted_ids) {
    if (!is_definition_id(id)) return std::unexpected(CustomAiStoreError::InvalidId);
    if (stored.commands.contains(id)) return std::unexpected(CustomAiStoreError::Invalid);
    stored.deleted_ids.insert(id);
  }
  return stored;
}

std::string write_custom_ai_commands_document(const StoredCustomAiCommands& stored) {
  std::string out = write_mapped_record(
      stored,
      [](JsonObjectWriter& document, const StoredCustomAiCommands& store) {
        document.field("schema", custom_ai_schema)
            .records("commands", store.commands,
                     [](JsonObjectWriter& writer, const auto& by_id) { write_entry(writer, by_id.second); })
            .field("deletedIds", store.deleted_ids);
      },
      pretty_json);
  out.push_back('\n');
  return out;
}

}  // namespace rararodar
