#include "macro/definitions/definition_wire.h"

namespace rararodar {
namespace {

[[nodiscard]] JsonRecordResult<StepWire> read_step_wire(JsonRecordReader& reader) {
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

[[nodiscard]] JsonRecordResult<SourceWire> read_source_wire(JsonRecordReader& reader) {
  return read_mapped_record<SourceWire>(reader, "SourceWire", [](JsonRecordMap& map, SourceWire& source) {
    map.field("javascript", source.javascript, FieldPresence::Optional)
        .field(
            "legacySteps", source.legacy_steps,
            [](JsonRecordReader& steps) { return read_list<StepWire>(steps, read_step_wire); }, FieldPresence::Optional)
        .object_form_only();
  });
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

void write_step_wire(JsonObjectWriter& writer, const StepWire& step) {
  writer.field("type", step.type)
      .field("transformationId", step.transformation_id)
      .field("promptTemplate", step.prompt_template)
      .field("template", step.template_text)
      .field("executable", step.executable)
      .field("processExecutionMode", step.process_execution_mode)
      .field("arguments", step.arguments)
      .field("workingDirectory", step.working_directory)
      .field("timeoutMs", step.timeout_ms)
      .field("captureStdout", step.capture_stdout)
      .field("captureStderr", step.capture_stderr)
      .field("allowedExitCodes", step.allowed_exit_codes)
      .field("method", step.method)
      .field("url", step.url)
      .field("headers", step.headers)
      .field("bodyTemplate", step.body_template)
      .field("responseMode", step.response_mode);
}

}  // namespace rararodar
