#pragma once

#include "common/json_record.h"

#include <set>
#include <string>
#include <vector>

namespace rararodar {

// One stored native macro ("MacroWire").
struct NativeMacroEntry {
  std::string id;
  std::string name;
  std::string description;
  std::string script;
  std::set<std::string> input_types;
  std::string output_type;
  bool enabled = false;
  std::set<std::string> capabilities;
  std::string risk_level;
  std::string definition_file;

  bool operator==(const NativeMacroEntry&) const = default;
};

// macro-commands.json as read; the schema, count and ids are judged by the store.
struct NativeMacrosDocument {
  std::string schema;
  std::vector<NativeMacroEntry> macros;
};

[[nodiscard]] JsonRecordResult<NativeMacrosDocument> read_native_macros_document(std::string_view bytes);

// The document with its ten entry keys in declared order, pretty-printed, ending with one line feed.
std::string write_native_macros_document(const std::vector<NativeMacroEntry>& entries);

}  // namespace rararodar
