#pragma once

#include "settings/app_settings.h"
#include "settings/hotkey_slots.h"
#include "settings/settings_error.h"
#include "settings/settings_file.h"

#include <array>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace rararodar {

// The four hotkey fields as typed, in slot order.
using HotkeyFields = PerHotkeySlot<std::string>;
// The message under each field; none when the field is fine.
using HotkeyFieldMessages = PerHotkeySlot<std::optional<std::string>>;

inline constexpr std::string_view kHotkeyInvalidMessage =
    "Use an empty value, a supported key combination, or a modifier double press.";
inline constexpr std::string_view kHotkeyConflictMessage = "This hotkey conflicts with another action.";

PerHotkeySlot<std::expected<std::string, SettingsError>> normalize_hotkey_fields(const HotkeyFields& fields);
HotkeyFieldMessages validate_hotkey_conflicts(const HotkeyFields& fields);

// What the general settings page shows at start-up.
struct StartupSettingsView {
  SettingsStore store;
  std::filesystem::path settings_path;
  AppSettings settings;
  std::string general_preferences_summary;
  std::string theme_mode_text;
  std::string history_limit_text;
  std::string auto_paste_text;  // "On" or "Off"
  std::string hotkey_text;
};

[[nodiscard]] std::expected<StartupSettingsView, SettingsError> apply_startup_settings(SettingsStore store,
                                                                         std::filesystem::path settings_path);

}  // namespace rararodar
