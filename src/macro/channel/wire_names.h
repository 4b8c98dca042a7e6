/*
 * Holds the names under which enumeration values travel and converts them in both directions. Each
 * enumeration has one name table: wire_name indexes it with the value's number, and read_wire_enum
 * turns the position of a name found in it back into the value. Table and enumeration must
 * therefore list the same things in the same order. The functions for single enumerations only tie
 * a type to its table, so callers need not name the table.
 */
#pragma once

#include "common/json_record.h"
#include "common/try.h"
#include "macro/channel/capability.h"
#include "store/asset_ledger_state.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace rararodar {

// Enumerations that travel between the program's processes as their names. The position of a name is
// the value's number; the order is fixed.
enum class TokenMode : uint8_t { LessPrivilegedAppContainer, CurrentUserNonElevated };
enum class EnvironmentProfile : uint8_t { MinimalAllowlist, CurrentUser };
enum class MessageButtons : uint8_t { Ok, OkCancel };
enum class HostValueKind : uint8_t { Text, TextArray, Bool };
enum class HostRole : uint8_t { Parent, Worker };

// Positions must match the numbers of Capability: FileWrite stands at index 4, so it is written
// for, and read back as, the value 4. A new capability needs its name at the same position and a
// larger array size.
inline constexpr std::array<std::string_view, 10> kCapabilityNames = {
    "ClipboardRead", "ClipboardWrite",  "AiTextGeneration", "UserInteraction",        "FileWrite",
    "NetworkHttp",   "NetworkLoopback", "ProcessExecute",   "ProcessExecuteAdvanced", "ProcessOpenAdvanced"};
// LaunchKind is declared in another header, so a change to its order there has to be repeated
// here.
inline constexpr std::array<std::string_view, 3> kLaunchKindNames = {"SafePinned", "AdvancedRun", "AdvancedOpen"};
inline constexpr std::array<std::string_view, 2> kTokenModeNames = {"LessPrivilegedAppContainer",
                                                                    "CurrentUserNonElevated"};
inline constexpr std::array<std::string_view, 2> kEnvironmentProfileNames = {"MinimalAllowlist", "CurrentUser"};
// The spelling here differs from the C++ enumerators: MessageButtons::OkCancel, number 1, travels
// as okCancel. Renaming an enumerator does not change the message, but editing this text does.
inline constexpr std::array<std::string_view, 2> kMessageButtonsNames = {"ok", "okCancel"};
inline constexpr std::array<std::string_view, 3> kHostValueKindNames = {"text", "textArray", "bool"};
inline constexpr std::array<std::string_view, 2> kHostRoleNames = {"Parent", "Worker"};
inline constexpr std::array<std::string_view, 3> kAssetLedgerStateNames = {"Prepared", "AssetPublished",
                                                                           "DocumentCommitted"};

// The index is not checked against N, so `value` must have a name in `names`. The result is a view
// of the table's text, not a copy.
template <typename Enum, size_t N>
constexpr std::string_view wire_name(Enum value, const std::array<std::string_view, N>& names) {
  return names[static_cast<size_t>(value)];
}
// These overloads pick the table by the argument's type.
inline std::string_view wire_name(Capability v) { return wire_name(v, kCapabilityNames); }
inline std::string_view wire_name(LaunchKind v) { return wire_name(v, kLaunchKindNames); }
inline std::string_view wire_name(TokenMode v) { return wire_name(v, kTokenModeNames); }
inline std::string_view wire_name(EnvironmentProfile v) { return wire_name(v, kEnvironmentProfileNames); }
inline std::string_view wire_name(MessageButtons v) { return wire_name(v, kMessageButtonsNames); }
inline std::string_view wire_name(HostValueKind v) { return wire_name(v, kHostValueKindNames); }
inline std::string_view wire_name(HostRole v) { return wire_name(v, kHostRoleNames); }
inline std::string_view wire_name(AssetLedgerState v) { return wire_name(v, kAssetLedgerStateNames); }

// The exact (case-sensitive) name of a capability, if it is one.
std::optional<Capability> capability_from_name(std::string_view name);

// Readers of one enumeration value: the plain string or the object with the name as its single key and null.
template <typename Enum, size_t N>
[[nodiscard]] JsonRecordResult<Enum> read_wire_enum(JsonRecordReader& reader, const std::array<std::string_view, N>& names,
                                      std::string_view enumeration) {
  auto index = RARARODAR_TRY(read_enum_name(reader, names, enumeration));
  // The index is a position in `names`, so the cast gives a declared value as long as the table
  // has no more entries than the enumeration.
  return static_cast<Enum>(index);
}
// This reader and those below take nothing but the JSON reader, the form in which
// JsonRecordMap::field is given a function for a nested value.
[[nodiscard]] inline JsonRecordResult<Capability> read_capability(JsonRecordReader& r) {
  return read_wire_enum<Capability>(r, kCapabilityNames, "Capability");
}
[[nodiscard]] inline JsonRecordResult<LaunchKind> read_launch_kind(JsonRecordReader& r) {
  return read_wire_enum<LaunchKind>(r, kLaunchKindNames, "LaunchKind");
}
[[nodiscard]] inline JsonRecordResult<TokenMode> read_token_mode(JsonRecordReader& r) {
  return read_wire_enum<TokenMode>(r, kTokenModeNames, "TokenMode");
}
[[nodiscard]] inline JsonRecordResult<EnvironmentProfile> read_environment_profile(JsonRecordReader& r) {
  return read_wire_enum<EnvironmentProfile>(r, kEnvironmentProfileNames, "EnvironmentProfile");
}
[[nodiscard]] inline JsonRecordResult<MessageButtons> read_message_buttons(JsonRecordReader& r) {
  return read_wire_enum<MessageButtons>(r, kMessageButtonsNames, "MessageButtons");
}
[[nodiscard]] inline JsonRecordResult<HostValueKind> read_host_value_kind(JsonRecordReader& r) {
  return read_wire_enum<HostValueKind>(r, kHostValueKindNames, "HostValueKind");
}
[[nodiscard]] inline JsonRecordResult<HostRole> read_host_role(JsonRecordReader& r) {
  return read_wire_enum<HostRole>(r, kHostRoleNames, "HostRole");
}
[[nodiscard]] inline JsonRecordResult<AssetLedgerState> read_asset_ledger_state(JsonRecordReader& r) {
  return read_wire_enum<AssetLedgerState>(r, kAssetLedgerStateNames, "AssetLedgerState");
}

}  // namespace rararodar
