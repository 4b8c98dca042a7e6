#pragma once

// The settings the running program starts with, read once from settings.json.

#include <expected>
#include <filesystem>

#include "settings/app_settings.h"
#include "settings/settings_error.h"

namespace rararodar {

// The record from the file; every default when the file does not exist. Nothing is written: a damaged file
// is left for the settings page to repair, and the caller decides whether to go on with the defaults.
[[nodiscard]] std::expected<AppSettings, SettingsError> read_startup_settings(const std::filesystem::path& settings_path);

}  // namespace rararodar
