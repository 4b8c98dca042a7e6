#pragma once

// What a start stopped by its hotkeys tells the user: the key, the setting that holds it, the settings file
// and what to change to start anyway.

#include <filesystem>

#include "app/startup/start_refusal.h"
#include "resident/hotkey_table.h"
#include "settings/app_settings.h"

namespace rararodar {

[[nodiscard]] StartRefusalText hotkey_refusal_text(const HotkeyGrabFailure& failure, const AppSettings& settings,
                                                   const std::filesystem::path& settings_path);

}  // namespace rararodar
