#pragma once

#include "macro/definitions/runtime_definitions.h"

#include <string>
#include <vector>

namespace rararodar {

// One row of the settings page's custom AI command table, as the logic builds it; the window has a record of
// the same fields.
struct CustomAiCommandTableRow {
  std::string description;
  std::string formats;  // "Text → Html"
  std::string icon;
  std::string id;
  std::string input_type;
  std::string name;
  std::string output_type;
  std::string prompt;
  std::string status;
  bool editable = false;
  bool enabled = false;

  bool operator==(const CustomAiCommandTableRow&) const = default;
};

struct CustomAiCommandList {
  std::vector<CustomAiCommandTableRow> rows;
  std::string status_text;
};

// The table as the runtime definitions hold it (id order), re-sorted when `sort_order` is not 0
// (2 descending by name, anything else ascending).
CustomAiCommandList build_custom_ai_command_list(const RuntimeDefinitions& definitions, bool store_open,
                                                 int sort_order);

// By lower-cased name, then id, byte by byte and stable; descending reverses the whole sequence.
void sort_custom_ai_command_rows(std::vector<CustomAiCommandTableRow>& rows, bool descending);

}  // namespace rararodar
