#include "macro/definitions/definition_v2.h"

#include "common/atomic_file.h"
#include "common/digest.h"

#include <algorithm>

namespace rararodar {
namespace {

constexpr std::string_view reviewed_trust = "PrivilegedReviewed";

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
  auto declared = parse_declared_capabilities(wire.declared_capabilities);
  if (!declared) return std::unexpected(declared.error());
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
  out.declared_capabilities = std::move(*declared);
  out.runtime_capability = *runtime;
  out.launch_kind = *launch;
  return out;
}

nlohmann::ordered_json serialize_execution_contract(LaunchKind kind) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["environmentPolicy"] = environment_policy_of(kind);
  out["stdinPolicy"] = "Closed";
  out["defaultTimeoutMs"] = 10000u;
  out["minimumTimeoutMs"] = 1000u;
  out["maximumTimeoutMs"] = 30000u;
  out["stdoutLimitBytes"] = 262144u;
  out["stderrLimitBytes"] = 262144u;
  out["maximumArgumentCount"] = 64u;
  out["maximumArgumentElementBytes"] = 32768u;
  out["maximumArgumentTotalBytes"] = 262144u;
  out["placeholderRulesVersion"] = 1u;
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

  nlohmann::ordered_json doc = nlohmann::ordered_json::object();
  doc["canonicalizationVersion"] = 1u;
  doc["approvalContractVersion"] = 1u;
  doc["apiContractVersion"] = 1u;
  doc["brokerProtocolVersion"] = 1u;
  doc["macroId"] = definition.macro_id;
  doc["macroSchemaVersion"] = definition.macro_schema_version;
  doc["isEnabled"] = definition.is_enabled;
  doc["inputTypes"] = definition.input_types;
  doc["inputType"] = definition.input_type;
  doc["outputType"] = definition.output_type;
  doc["trustLevel"] = reviewed_trust;
  doc["riskLevel"] = definition.risk_level;
  doc["declaredCapabilities"] = nlohmann::ordered_json::array();
  for (auto capability : definition.declared_capabilities) {
    doc["declaredCapabilities"].push_back(capability_name(capability));
  }
  doc["runtimeCapability"] = capability_name(definition.runtime_capability);
  doc["launchKind"] = launch_kind_name(definition.launch_kind);
  doc["executionContract"] = serialize_execution_contract(definition.launch_kind);
  if (const auto* js = std::get_if<JavaScriptSource>(&definition.source)) {
    doc["sourceKind"] = "JavaScript";
    doc["script"] = js->script;
  } else {
    doc["sourceKind"] = "LegacySteps";
    doc["steps"] = nlohmann::ordered_json::array();
    for (const auto& step : std::get<LegacyStepsSource>(definition.source).steps) {
      doc["steps"].push_back(serialize_step_wire(step));
    }
  }
  return "sha256:" + sha256_hex(write_json_compact(doc));
}

std::expected<std::string, MacroStoreError> author_macro_definition(const NativeMacroEntry& entry,
                                                                    std::string_view risk_level,
                                                                    const NameSet& capabilities) {
  if (entry.input_types.empty()) return std::unexpected(MacroStoreError::InvalidFields);
  std::string input_type = entry.input_types.contains("Text") ? "Text" : *entry.input_types.begin();
  // nlohmann::json keeps keys in byte order, which is the order the file wants.
  nlohmann::json doc = nlohmann::json::object();
  doc["macroId"] = entry.id;
  doc["macroSchemaVersion"] = 1u;
  doc["isEnabled"] = entry.enabled;
  doc["inputTypes"] = entry.input_types;
  doc["inputType"] = input_type;
  doc["outputType"] = entry.output_type;
  doc["trust"] = reviewed_trust;
  doc["riskLevel"] = risk_level;
  doc["declaredCapabilities"] = nlohmann::json::array();
  for (const auto& name : capabilities) doc["declaredCapabilities"].push_back(name);
  doc["runtimeCapability"] = "ProcessExecute";
  doc["launchKind"] = "SafePinned";
  doc["source"] = {{"javascript", entry.script}};
  std::string text = write_json_pretty(doc);
  if (text.size() >= max_definition_file_bytes) return std::unexpected(MacroStoreError::Invalid);
  text.push_back('\n');
  return text;
}

std::string serialize_byte_array16(const std::array<std::byte, 16>& bytes) {
  std::string out = "[";
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) out.push_back(',');
    out += std::to_string(static_cast<unsigned>(bytes[i]));
  }
  out.push_back(']');
  return out;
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
