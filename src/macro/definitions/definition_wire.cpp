#include "macro/definitions/definition_wire.h"

namespace rararodar {
namespace {

std::optional<StepWire> read_step_wire(const nlohmann::json& value, RecordFields& parent) {
  RecordFields fields(value,
                      {"type", "transformationId", "promptTemplate", "template", "executable", "processExecutionMode",
                       "arguments", "workingDirectory", "timeoutMs", "captureStdout", "captureStderr",
                       "allowedExitCodes", "method", "url", "headers", "bodyTemplate", "responseMode"},
                      "StepWire");
  StepWire step;
  step.type = fields.nullable_text("type");
  step.transformation_id = fields.nullable_text("transformationId");
  step.prompt_template = fields.nullable_text("promptTemplate");
  step.template_text = fields.nullable_text("template");
  step.executable = fields.nullable_text("executable");
  step.process_execution_mode = fields.nullable_text("processExecutionMode");
  step.arguments = fields.text_list_or_empty("arguments");
  step.working_directory = fields.nullable_text("workingDirectory");
  step.timeout_ms = fields.nullable_unsigned("timeoutMs", UINT64_MAX);
  step.capture_stdout = fields.boolean_or("captureStdout", false);
  step.capture_stderr = fields.boolean_or("captureStderr", false);
  step.allowed_exit_codes = fields.int32_set_or_empty("allowedExitCodes");
  step.method = fields.nullable_text("method");
  step.url = fields.nullable_text("url");
  step.headers = fields.text_map_or_empty("headers");
  step.body_template = fields.nullable_text("bodyTemplate");
  step.response_mode = fields.nullable_text("responseMode");
  if (fields.error()) {
    parent.fail(fields.error()->message);
    return std::nullopt;
  }
  return step;
}

SourceWire read_source_wire(const nlohmann::json& value, RecordFields& parent) {
  RecordFields fields(value, {"javascript", "legacySteps"}, "SourceWire");
  SourceWire source;
  source.javascript = fields.nullable_text("javascript");
  const auto* steps = fields.member("legacySteps", false);
  if (steps && !steps->is_null()) {
    if (!steps->is_array()) {
      fields.fail("field legacySteps is not an array");
    } else {
      source.legacy_steps.emplace();
      for (const auto& element : *steps) {
        auto step = read_step_wire(element, fields);
        if (!step) break;
        source.legacy_steps->push_back(std::move(*step));
      }
    }
  }
  if (fields.error()) parent.fail(fields.error()->message);
  return source;
}

template <typename T>
nlohmann::ordered_json or_null(const std::optional<T>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

}  // namespace

std::expected<DefinitionWire, RecordReadError> read_definition_wire(std::string_view bytes) {
  // Only a step's header map may repeat a name; the later value wins.
  auto value = parse_record_document(bytes, [](std::span<const std::string> path) {
    return path.size() == 4 && path[0] == "source" && path[1] == "legacySteps" && path[3] == "headers";
  });
  if (!value) return std::unexpected(value.error());
  RecordFields fields(*value,
                      {"macroId", "macroSchemaVersion", "isEnabled", "inputTypes", "inputType", "outputType", "trust",
                       "riskLevel", "declaredCapabilities", "runtimeCapability", "launchKind", "source"},
                      "DefinitionWire");
  DefinitionWire wire;
  wire.macro_id = fields.text("macroId");
  wire.macro_schema_version = static_cast<uint32_t>(fields.unsigned_integer("macroSchemaVersion", UINT32_MAX));
  wire.is_enabled = fields.boolean("isEnabled");
  wire.input_types = fields.text_set("inputTypes");
  wire.input_type = fields.text("inputType");
  wire.output_type = fields.text("outputType");
  wire.trust = fields.text("trust");
  wire.risk_level = fields.text("riskLevel");
  wire.declared_capabilities = fields.text_set("declaredCapabilities");
  wire.runtime_capability = fields.text("runtimeCapability");
  wire.launch_kind = fields.text("launchKind");
  if (const auto* source = fields.member("source", true)) wire.source = read_source_wire(*source, fields);
  if (fields.error()) return std::unexpected(*fields.error());
  return wire;
}

nlohmann::ordered_json serialize_step_wire(const StepWire& step) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["type"] = or_null(step.type);
  out["transformationId"] = or_null(step.transformation_id);
  out["promptTemplate"] = or_null(step.prompt_template);
  out["template"] = or_null(step.template_text);
  out["executable"] = or_null(step.executable);
  out["processExecutionMode"] = or_null(step.process_execution_mode);
  out["arguments"] = step.arguments;
  out["workingDirectory"] = or_null(step.working_directory);
  out["timeoutMs"] = or_null(step.timeout_ms);
  out["captureStdout"] = step.capture_stdout;
  out["captureStderr"] = step.capture_stderr;
  out["allowedExitCodes"] = step.allowed_exit_codes;
  out["method"] = or_null(step.method);
  out["url"] = or_null(step.url);
  out["headers"] = nlohmann::ordered_json::object();
  for (const auto& [name, text] : step.headers) out["headers"][name] = text;
  out["bodyTemplate"] = or_null(step.body_template);
  out["responseMode"] = or_null(step.response_mode);
  return out;
}

}  // namespace rararodar
