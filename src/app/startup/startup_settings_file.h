#pragma once

// Opens the settings file at start: the existing file, a fresh one for a first start at the default
// place, or a rebuilt one when the file was damaged.

#include <expected>
#include <string>
#include <vector>

#include "app/startup/settings_path_rule.h"
#include "app/startup/startup_failure.h"
#include "settings/hotkey_conflicts.h"
#include "settings/settings_error.h"

namespace rararodar {

// 2 for an invalid hotkey text, 3 for a reserved one, else 0.
uint8_t settings_failure_code(const SettingsError& error);

struct StartupSettings {
  StartupSettingsView view;
  std::vector<std::string> notices;  // what was repaired or created, for standard error
};

// Fresh install: the data folder and its missing parents (0700, never through a link) and settings.json with every
// default. The data folder must be this user's own; one that others may write is made 0700. A damaged file
// (unreadable JSON, wrong types or values) is copied aside under a name of its own, and rebuilt from the
// values it still holds, else from its backup or the defaults; an invalid or reserved hotkey is not damage
// but a refusal (2 or 3).
[[nodiscard]] std::expected<StartupSettings, StartupFailure> open_startup_settings(const SettingsPathChoice& choice,
                                                                                   const std::filesystem::path& default_path);

}  // namespace rararodar
