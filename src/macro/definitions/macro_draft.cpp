#include "macro/definitions/macro_draft.h"

#include "common/json_record.h"
#include "common/text_trim.h"
#include "common/utf.h"
#include "macro/definitions/capability_inference.h"

namespace rararodar {

std::expected<GeneratedMacro, MacroStoreError> parse_generated_macro(std::string_view answer) {
  if (answer.empty() || answer.size() > max_generated_macro_answer_bytes) {
    return std::unexpected(MacroStoreError::Invalid);
  }
  auto read = read_whole_json<GeneratedMacro>(answer, [](JsonRecordReader& reader) {
    return read_mapped_record<GeneratedMacro>(reader, "GeneratedMacro", [](JsonRecordMap& map, GeneratedMacro& macro) {
      map.field("name", macro.name)
          .field("description", macro.description, FieldPresence::Optional)
          .field("script", macro.script)
          .object_form_only();
    });
  });
  if (!read) return std::unexpected(MacroStoreError::Invalid);
  GeneratedMacro macro = std::move(*read);

  bool acceptable = !trim_unicode_whitespace(macro.name).empty() && count_code_points(macro.name) <= 200 &&
                    count_code_points(macro.description) <= 2000 &&
                    !trim_unicode_whitespace(macro.script).empty() && macro.script.size() <= max_script_bytes &&
                    infer_script_capabilities(macro.script).has_value();
  if (!acceptable) return std::unexpected(MacroStoreError::ScriptRejected);
  return macro;
}

}  // namespace rararodar
