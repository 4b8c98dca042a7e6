#include "macro/definitions/macro_draft.h"

#include "common/text_trim.h"
#include "common/utf.h"
#include "macro/definitions/capability_inference.h"
#include "macro/definitions/record_fields.h"

namespace rararodar {

std::expected<GeneratedMacro, MacroStoreError> parse_generated_macro(std::string_view answer) {
  if (answer.empty() || answer.size() > max_generated_macro_answer_bytes) {
    return std::unexpected(MacroStoreError::Invalid);
  }
  JsonReadOptions options;
  options.max_bytes = max_generated_macro_answer_bytes;
  options.max_depth = 128;
  options.refuse_duplicate_keys = true;
  auto value = read_json(answer, options);
  if (!value) return std::unexpected(MacroStoreError::Invalid);
  RecordFields fields(*value, {"name", "description", "script"}, "GeneratedMacro");
  GeneratedMacro macro{fields.text("name"), fields.text_or("description", ""), fields.text("script")};
  if (fields.error()) return std::unexpected(MacroStoreError::Invalid);

  bool acceptable = !trim_unicode_whitespace(macro.name).empty() && count_code_points(macro.name) <= 200 &&
                    count_code_points(macro.description) <= 2000 &&
                    !trim_unicode_whitespace(macro.script).empty() && macro.script.size() <= max_script_bytes &&
                    infer_script_capabilities(macro.script).has_value();
  if (!acceptable) return std::unexpected(MacroStoreError::ScriptRejected);
  return macro;
}

}  // namespace rararodar
