/*
 * Plain records for the stored runtime transformations and the function that fills them from
 * bytes. The values are unchecked until build_runtime_definitions has accepted them.
 */
#pragma once

#include "common/json_record.h"

#include <optional>
#include <string>
#include <vector>

namespace rararodar {

struct CustomAiDefinition {
  std::string id;
  std::string name;
  std::string description;
  std::string icon_name = "Bot";
  std::string prompt_template;
  std::string input_format;
  std::string output_format;
  // These initialisers decide what an entry that omits the flags means, so changing one changes
  // how stored files are read.
  bool enabled = true;
  bool needs_review = false;

  bool operator==(const CustomAiDefinition&) const = default;
};

struct RuntimeMacroEntry {
  std::string id;
  std::string definition_file;
  bool enabled = true;
  bool needs_review = false;
};

// runtime-transformations.json as read; the builder judges schema, ids, names and the epoch.
struct RuntimeTransformationsDocument {
  std::string schema;
  std::vector<CustomAiDefinition> custom_ai;
  std::vector<RuntimeMacroEntry> macros;
  // None means the member was not given, which the builder accepts; a given value must pass its
  // check.
  std::optional<std::string> consent_epoch;
  std::optional<std::string> approval_file;
};

[[nodiscard]] JsonRecordResult<RuntimeTransformationsDocument> parse_runtime_transformations_document(
    std::string_view bytes);

}  // namespace rararodar
