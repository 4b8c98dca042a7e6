#pragma once

// The four global hotkeys the resident window registers, read and checked before anything is claimed.

#include <array>
#include <expected>
#include <filesystem>

#include "app/startup/startup_failure.h"
#include "settings/app_settings.h"
#include "settings/hotkey_slots.h"
#include "settings/hotkey_text.h"

namespace rararodar {

using StartupHotkeyTable = PerHotkeySlot<HotkeyTrigger>;

// `main_hotkey_text` is the summary's hotkey text ("Unavailable" falls back to UiHotKey). An unreadable
// text fails with code 2, a reserved one with 3; two equal non-empty triggers fail with 2. Each failure says,
// in both languages, which setting of `settings_path` to change.
[[nodiscard]] std::expected<StartupHotkeyTable, StartupFailure> build_startup_hotkey_table(
    const AppSettings& settings, std::string_view main_hotkey_text, const std::filesystem::path& settings_path);

}  // namespace rararodar
