#pragma once

#include "common/json_record.h"
#include "common/json_writing.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace rararodar {

// One step of a macro of the earlier generation, as a definition file carries it.
struct StepWire {
  std::optional<std::string> type;
  std::optional<std::string> transformation_id;
  std::optional<std::string> prompt_template;
  std::optional<std::string> template_text;
  std::optional<std::string> executable;
  std::optional<std::string> process_execution_mode;
  std::vector<std::string> arguments;
  std::optional<std::string> working_directory;
  std::optional<uint64_t> timeout_ms;
  bool capture_stdout = false;
  bool capture_stderr = false;
  std::set<int32_t> allowed_exit_codes;
  std::optional<std::string> method;
  std::optional<std::string> url;
  std::map<std::string, std::string> headers;
  std::optional<std::string> body_template;
  std::optional<std::string> response_mode;

  bool operator==(const StepWire&) const = default;
};

struct SourceWire {
  std::optional<std::string> javascript;
  std::optional<std::vector<StepWire>> legacy_steps;
};

// A macro definition file as read; the values are judged by `parse_definition_v2`.
struct DefinitionWire {
  std::string macro_id;
  uint32_t macro_schema_version = 0;
  bool is_enabled = false;
  std::set<std::string> input_types;
  std::string input_type;
  std::string output_type;
  std::string trust;
  std::string risk_level;
  std::set<std::string> declared_capabilities;
  std::string runtime_capability;
  std::string launch_kind;
  SourceWire source;
};

[[nodiscard]] JsonRecordResult<DefinitionWire> read_definition_wire(std::string_view bytes);

// The step's fields: all seventeen keys in declared order, absent values as null.
void write_step_wire(JsonObjectWriter& writer, const StepWire& step);

}  // namespace rararodar
