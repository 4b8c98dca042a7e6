#include "macro/definitions/definition_v2.h"

#include "common/atomic_file.h"
#include "common/digest.h"
#include "common/json_writing.h"
#include "common/try.h"

#include <algorithm>

namespace rararodar {
namespace {

constexpr std::string_view reviewed_trust = "PrivilegedReviewed";

void write_execution_contract(JsonObjectWriter& writer, LaunchKind kind) {
  writer.field("environmentPolicy", environment_policy_of(kind))
      .field("stdinPolicy", "Closed")
      .field("defaultTimeoutMs", 10000u)
      .field("minimumTimeoutMs", 1000u)
      .field("maximumTimeoutMs", 30000u)
      .field("stdoutLimitBytes", 262144u)
      .field("stderrLimitBytes", 262144u)
      .field("maximumArgumentCount", 64u)
      .field("maximumArgumentElementBytes", 32768u)
      .field("maximumArgumentTotalBytes", 262144u)
      .field("placeholderRulesVersion", 1u);
}

// The canonical document the hash covers: its keys in this order, compact.
void write_canonical_definition(JsonObjectWriter& writer, const InterpretedDefinition& definition) {
  std::vector<std::string_view> declared;
  for (auto capability : definition.declared_capabilities) declared.push_back(capability_name(capability));
  writer.field("canonicalizationVersion", 1u)
      .field("approvalContractVersion", 1u)
      .field("apiContractVersion", 1u)
      .field("brokerProtocolVersion", 1u)
      .field("macroId", definition.macro_id)
      .field("macroSchemaVersion", definition.macro_schema_version)
      .field("isEnabled", definition.is_enabled)
      .field("inputTypes", definition.input_types)
      .field("inputType", definition.input_type)
      .field("outputType", definition.output_type)
      .field("trustLevel", reviewed_trust)
      .field("riskLevel", definition.risk_level)
      .field("declaredCapabilities", declared)
      .field("runtimeCapability", capability_name(definition.runtime_capability))
      .field("launchKind", launch_kind_name(definition.launch_kind))
      .object("executionContract",
              [&](JsonObjectWriter& contract) { write_execution_contract(contract, definition.launch_kind); });
  if (const auto* js = std::get_if<JavaScriptSource>(&definition.source)) {
    writer.field("sourceKind", "JavaScript").field("script", js->script);
  } else {
    writer.field("sourceKind", "LegacySteps")
        .records("steps", std::get<LegacyStepsSource>(definition.source).steps, write_step_wire);
  }
}

}  // namespace

std::expected<CapabilitySet, MacroDefinitionInvalid> parse_declared_capabilities(const std::set<std::string>& names) {
  CapabilitySet out;
  for (const auto& name : names) {
    auto capability = parse_capability_name(name);
    if (!capability) return std::unexpected(MacroDefinitionInvalid{});
    out.insert(*capability);
  }
  return out;
}

std::expected<InterpretedDefinition, MacroDefinitionInvalid> parse_definition_v2(const DefinitionWire& wire) {
  InterpretedDefinition out;
  const auto& source = wire.source;
  if (source.javascript.has_value() == source.legacy_steps.has_value()) return std::unexpected(MacroDefinitionInvalid{});
  if (source.javascript) {
    out.source = JavaScriptSource{*source.javascript};
  } else {
    out.source = LegacyStepsSource{*source.legacy_steps};
  }
  if (wire.trust != reviewed_trust) return std::unexpected(MacroDefinitionInvalid{});
  auto declared = RARARODAR_TRY(parse_declared_capabilities(wire.declared_capabilities));
  auto runtime = parse_capability_name(wire.runtime_capability);
  auto launch = parse_launch_kind_name(wire.launch_kind);
  if (!runtime || !launch) return std::unexpected(MacroDefinitionInvalid{});
  out.macro_id = wire.macro_id;
  out.macro_schema_version = wire.macro_schema_version;
  out.is_enabled = wire.is_enabled;
  out.input_types = wire.input_types;
  out.input_type = wire.input_type;
  out.output_type = wire.output_type;
  out.risk_level = wire.risk_level;
  out.declared_capabilities = std::move(declared);
  out.runtime_capability = *runtime;
  out.launch_kind = *launch;
  return out;
}

std::expected<std::string, MacroDefinitionInvalid> compute_definition_hash(const InterpretedDefinition& definition) {
  const auto bad = std::unexpected(MacroDefinitionInvalid{});
  if (definition.macro_id.empty() || definition.macro_id.size() > 256 ||
      definition.macro_id.find('\0') != std::string::npos) {
    return bad;
  }
  if (definition.macro_schema_version == 0 || definition.risk_level.empty()) return bad;
  if (definition.runtime_capability != runtime_capability_of(definition.launch_kind)) return bad;
  if (!definition.declared_capabilities.contains(definition.runtime_capability)) return bad;
  if (const auto* js = std::get_if<JavaScriptSource>(&definition.source)) {
    if (js->script.empty() || js->script.find('\0') != std::string::npos) return bad;
  } else {
    const auto& steps = std::get<LegacyStepsSource>(definition.source).steps;
    if (steps.empty() || steps.size() > 4096) return bad;
  }

  return "sha256:" + sha256_hex(write_mapped_record(definition, write_canonical_definition));
}

std::expected<std::string, MacroStoreError> author_macro_definition(const NativeMacroEntry& entry,
                                                                    std::string_view risk_level,
                                                                    const NameSet& capabilities) {
  if (entry.input_types.empty()) return std::unexpected(MacroStoreError::InvalidFields);
  std::string input_type = entry.input_types.contains("Text") ? "Text" : *entry.input_types.begin();
  // Keys in byte order, as the file has always had them.
  std::string text = write_mapped_record(
      entry,
      [&](JsonObjectWriter& file, const NativeMacroEntry& macro) {
        file.field("declaredCapabilities", capabilities)
            .field("inputType", input_type)
            .field("inputTypes", macro.input_types)
            .field("isEnabled", macro.enabled)
            .field("launchKind", "SafePinned")
            .field("macroId", macro.id)
            .field("macroSchemaVersion", 1u)
            .field("outputType", macro.output_type)
            .field("riskLevel", risk_level)
            .field("runtimeCapability", "ProcessExecute")
            .object("source", [&](JsonObjectWriter& source) { source.field("javascript", macro.script); })
            .field("trust", reviewed_trust);
      },
      pretty_json);
  if (text.size() >= max_definition_file_bytes) return std::unexpected(MacroStoreError::Invalid);
  text.push_back('\n');
  return text;
}

std::expected<InterpretedDefinition, MacroDefinitionInvalid> load_macro_definition_file(
    const std::filesystem::path& path) {
  auto bytes = read_file_bounded(path, max_definition_file_bytes);
  if (!bytes || bytes->empty()) return std::unexpected(MacroDefinitionInvalid{});
  auto wire = read_definition_wire(*bytes);
  if (!wire) return std::unexpected(MacroDefinitionInvalid{});
  return parse_definition_v2(*wire);
}

}  // namespace rararodar
