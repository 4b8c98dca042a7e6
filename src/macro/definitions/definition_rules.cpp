#include "macro/definitions/definition_rules.h"

#include <algorithm>

namespace rararodar {
namespace {

constexpr const auto& capability_names = kCapabilityNames;
constexpr const auto& launch_kind_names = kLaunchKindNames;
static_assert(kCapabilityNames.size() == capability_count);

bool is_id_byte(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '_' ||
         c == '-';
}

}  // namespace

bool is_definition_id(std::string_view id) {
  return !id.empty() && id.size() <= 128 && std::ranges::all_of(id, is_id_byte);
}

bool is_bare_json_file_name(std::string_view name) {
  if (name.size() < 5 || !name.ends_with(".json")) return false;
  return std::ranges::none_of(name, [](char c) {
    auto u = static_cast<unsigned char>(c);
    return c == '/' || c == '\\' || u < 0x20 || u == 0x7f;
  });
}

std::string_view capability_name(Capability capability) {
  return capability_names[static_cast<size_t>(capability)];
}

std::optional<Capability> parse_capability_name(std::string_view name) {
  auto it = std::ranges::find(capability_names, name);
  if (it == capability_names.end()) return std::nullopt;
  return static_cast<Capability>(it - capability_names.begin());
}

std::string_view launch_kind_name(LaunchKind kind) { return launch_kind_names[static_cast<size_t>(kind)]; }

std::optional<LaunchKind> parse_launch_kind_name(std::string_view name) {
  auto it = std::ranges::find(launch_kind_names, name);
  if (it == launch_kind_names.end()) return std::nullopt;
  return static_cast<LaunchKind>(it - launch_kind_names.begin());
}

Capability runtime_capability_of(LaunchKind kind) { return static_cast<Capability>(static_cast<int>(kind) + 7); }

std::string_view environment_policy_of(LaunchKind kind) {
  return kind == LaunchKind::SafePinned ? "Minimal" : "InheritCurrentUser";
}

bool declares_sensitive_capability(const NameSet& capability_names) {
  for (std::string_view name : {"FileWrite", "NetworkHttp", "ProcessOpenAdvanced", "ProcessExecuteAdvanced"}) {
    if (capability_names.contains(name)) return true;
  }
  return false;
}

std::string risk_level_of(const NameSet& capability_names) {
  if (declares_sensitive_capability(capability_names)) return "High";
  return capability_names.size() < 2 ? "Low" : "Medium";
}

bool is_input_format(std::string_view name) {
  return name == "Text" || name == "Html" || name == "Image" || name == "FilePaths";
}

bool is_output_format(std::string_view name) { return name == "Text" || name == "Html" || name == "Image"; }

}  // namespace rararodar
