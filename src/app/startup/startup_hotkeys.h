#pragma once

// The four global hotkeys the resident window registers, read and checked before anything is claimed.

#include <array>
#include <expected>

#include "app/startup/startup_failure.h"
#include "settings/app_settings.h"
#include "settings/hotkey_text.h"

namespace rararodar {

// Slot 0 shows the main window, 1 the history, 2 the snippets, 3 toggles the command palette.
using StartupHotkeyTable = std::array<HotkeyTrigger, 4>;

// The settings key of each slot, in slot order.
inline constexpr std::array<const char*, 4> kHotkeySlotSettings = {"UiHotKey", "UiHotKey2", "SnippetHotKey",
                                                                   "CommandPaletteHotKey"};

// `main_hotkey_text` is the summary's hotkey text ("Unavailable" falls back to UiHotKey). An unreadable
// text fails with code 2, a reserved one with 3; two equal non-empty triggers fail with 2.
[[nodiscard]] std::expected<StartupHotkeyTable, StartupFailure> build_startup_hotkey_table(
    const AppSettings& settings, std::string_view main_hotkey_text);

}  // namespace rararodar
