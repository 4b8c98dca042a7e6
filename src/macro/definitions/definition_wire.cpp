#include "macro/definitions/definition_wire.h"

namespace rararodar {
namespace {

JsonRecordResult<StepWire> read_step_wire(JsonRecordReader& reader) {
  return read_mapped_record<StepWire>(reader, "StepWire", [](JsonRecordMap& map, StepWire& step) {
    constexpr auto optional = FieldPresence::Optional;
    map.field("type", step.type, optional)
        .field("transformationId", step.transformation_id, optional)
        .field("promptTemplate", step.prompt_template, optional)
        .field("template", step.template_text, optional)
        .field("executable", step.executable, optional)
        .field("processExecutionMode", step.process_execution_mode, optional)
        .field("arguments", step.arguments, optional)
        .field("workingDirectory", step.working_directory, optional)
        .field("timeoutMs", step.timeout_ms, optional)
        .field("captureStdout", step.capture_stdout, optional)
        .field("captureStderr", step.capture_stderr, optional)
        .field("allowedExitCodes", step.allowed_exit_codes, optional)
        .field("method", step.method, optional)
        .field("url", step.url, optional)
        .field("headers", step.headers, optional)
        .field("bodyTemplate", step.body_template, optional)
        .field("responseMode", step.response_mode, optional)
        .object_form_only();
  });
}

JsonRecordResult<SourceWire> read_source_wire(JsonRecordReader& reader) {
  return read_mapped_record<SourceWire>(reader, "SourceWire", [](JsonRecordMap& map, SourceWire& source) {
    map.field("javascript", source.javascript, FieldPresence::Optional)
        .field(
            "legacySteps", source.legacy_steps,
            [](JsonRecordReader& steps) { return read_list<StepWire>(steps, read_step_wire); }, FieldPresence::Optional)
        .object_form_only();
  });
}

template <typename T>
nlohmann::ordered_json or_null(const std::optional<T>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

}  // namespace

// Only a step's header map may repeat a name; the later value wins.
JsonRecordResult<DefinitionWire> read_definition_wire(std::string_view bytes) {
  return read_whole_json<DefinitionWire>(bytes, [](JsonRecordReader& reader) {
    return read_mapped_record<DefinitionWire>(reader, "DefinitionWire", [](JsonRecordMap& map, DefinitionWire& wire) {
      map.field("macroId", wire.macro_id)
          .field("macroSchemaVersion", wire.macro_schema_version)
          .field("isEnabled", wire.is_enabled)
          .field("inputTypes", wire.input_types)
          .field("inputType", wire.input_type)
          .field("outputType", wire.output_type)
          .field("trust", wire.trust)
          .field("riskLevel", wire.risk_level)
          .field("declaredCapabilities", wire.declared_capabilities)
          .field("runtimeCapability", wire.runtime_capability)
          .field("launchKind", wire.launch_kind)
          .field("source", wire.source, read_source_wire)
          .object_form_only();
    });
  });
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
