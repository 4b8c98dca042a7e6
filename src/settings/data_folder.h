#pragma once

#include "settings/settings_error.h"

#include <expected>
#include <filesystem>
#include <optional>

namespace rararodar {

// The folder that holds settings.json and the stores: "$LOCALAPPDATA/Rararodar" when LOCALAPPDATA is set,
// else "$XDG_DATA_HOME/Rararodar", else "$HOME/.local/share/Rararodar". Empty or relative values are taken
// as unset (a relative folder would move with the working directory). Nothing when no variable gives an
// absolute folder. Nothing on disk is examined.
std::optional<std::filesystem::path> data_folder_path();

// data_folder_path() joined with "settings.json".
std::optional<std::filesystem::path> default_settings_path();

// Resolves the data folder, creates it (and missing parents) 0700 and checks that it is a real folder
// owned by this user. Fails with Io when no folder can be resolved or the check fails.
[[nodiscard]] std::expected<std::filesystem::path, SettingsError> ensure_data_folder();

}  // namespace rararodar
