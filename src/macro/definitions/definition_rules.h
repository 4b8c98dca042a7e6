#pragma once

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "macro/channel/wire_names.h"

namespace rararodar {

// Ids of custom AI commands, runtime macros and native macros: 1 to 128 bytes of [0-9A-Za-z._-].
bool is_definition_id(std::string_view id);

// A bare ".json" file name in the document's own folder: no separators, NUL or control characters.
bool is_bare_json_file_name(std::string_view name);

// `Capability` (in the order that sorts capability sets and feeds the definition hash) and `LaunchKind`
// are the wire's own enumerations.

std::string_view capability_name(Capability capability);
std::optional<Capability> parse_capability_name(std::string_view name);
std::string_view launch_kind_name(LaunchKind kind);
std::optional<LaunchKind> parse_launch_kind_name(std::string_view name);
// The process capability that a launch kind runs under.
Capability runtime_capability_of(LaunchKind kind);
std::string_view environment_policy_of(LaunchKind kind);

using CapabilitySet = std::set<Capability>;  // ordered by index
using NameSet = std::set<std::string, std::less<>>;  // ordered by bytes

// True when the names hold one of FileWrite, NetworkHttp, ProcessOpenAdvanced, ProcessExecuteAdvanced.
bool declares_sensitive_capability(const NameSet& capability_names);

// "High" for a sensitive set, "Low" for ProcessExecute alone (or less), else "Medium".
std::string risk_level_of(const NameSet& capability_names);

// The four kinds of clipboard input a definition may accept, and the three outputs of a custom AI command.
bool is_input_format(std::string_view name);
bool is_output_format(std::string_view name);

}  // namespace rararodar
