#pragma once

// The settings autosave: the changes of a burst are noted, and one second after the last the AI section
// is applied and the general settings are saved from the form, each when its group changed.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "app/settings_page/settings_save_handler.h"
#include "ui/main_window.h"

namespace rararodar {

// Flags of the settings changes waiting for the save that follows a burst of changes by one second.
inline constexpr std::uint8_t kGeneralSettingsChanged = 1;
inline constexpr std::uint8_t kAiSettingsChanged = 2;
inline constexpr std::string_view kSettingsChangeTimer = "settings-change";

// The work of the tick: `apply_ai` when AI settings changed (the AI section lives above this folder, so
// the caller hands it in); the general save with the form's values when general ones did.
struct SettingsChangeTick {
  std::function<void(MainWindow&)> apply_ai;
  std::shared_ptr<const SettingsSaveServices> save_general;  // none: general changes are not saved
};

void note_settings_change(MainWindow& window, std::string_view group, std::shared_ptr<std::uint8_t> pending,
                          SettingsChangeTick tick);

}  // namespace rararodar
