#include "app/macro_editor/macro_form_rules.h"

#include "common/text_trim.h"
#include "common/utf.h"

namespace rararodar {

std::set<std::string> input_types_from_text(std::string_view kinds) {
  std::set<std::string> types;
  size_t start = 0;
  while (start <= kinds.size()) {
    const size_t comma = kinds.find(',', start);
    const size_t end = comma == std::string_view::npos ? kinds.size() : comma;
    if (end > start) types.emplace(kinds.substr(start, end - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return types;
}

NativeMacroInput macro_candidate(std::string id, std::string name, std::string description, std::string script,
                                 std::string_view kinds, bool enabled) {
  return NativeMacroInput{std::move(id),     std::move(name),  std::move(description), std::move(script),
                          input_types_from_text(kinds), "Text", enabled};
}

std::string check_candidate_id(std::string_view definition_id) {
  const std::string_view trimmed = is_valid_utf8(definition_id) ? trim_unicode_whitespace(definition_id)
                                                                : trim_ascii_whitespace(definition_id);
  return trimmed.empty() ? std::string("draft") : std::string(trimmed);
}

Sha256Digest macro_form_digest(const NativeMacroInput& candidate) {
  // Each field with its length in front, so no two forms serialise alike.
  std::string bytes;
  const auto add = [&bytes](std::string_view field) {
    bytes += std::to_string(field.size());
    bytes += ':';
    bytes += field;
  };
  add(candidate.name);
  add(candidate.description);
  add(candidate.script);
  for (const std::string& type : candidate.input_types) add(type);
  return sha256(bytes);
}

std::string check_success_text(std::string_view risk_level, const NameSet& capabilities) {
  std::string text = "入力チェック成功 · リスク ";
  text += risk_level;
  text += " · capability: ";
  bool first = true;
  for (const std::string& name : capabilities) {
    if (!first) text += ", ";
    first = false;
    text += name;
  }
  return text;
}

std::string accepted_instruction(std::string_view instruction) {
  if (!is_valid_utf8(instruction)) return {};
  const std::string_view trimmed = trim_unicode_whitespace(instruction);
  if (trimmed.empty() || count_code_points(trimmed) > kMaxInstructionScalars) return {};
  return std::string(trimmed);
}

std::string macro_authoring_prompt(std::string_view trimmed_instruction) {
  std::string prompt =
      "Return only strict JSON with exactly name, description, and script string fields. Generate a synchronous "
      "Rararodar JavaScript macro using only documented host APIs. User request: ";
  prompt += trimmed_instruction;
  return prompt;
}

}  // namespace rararodar
