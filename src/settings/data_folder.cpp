/*
 * Picks the application's data folder from environment variables and derives the settings path
 * from it. Both path functions only compute a path; ensure_data_folder is the step that touches
 * the disk, so it has to succeed before anything relies on the folder.
 */
#include "settings/data_folder.h"

#include "common/atomic_file.h"

#include <cstdlib>

namespace rararodar {

namespace {

constexpr const char* kFolderName = "Rararodar";

std::optional<std::filesystem::path> absolute_from_environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  std::filesystem::path path(value);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

}  // namespace

std::optional<std::filesystem::path> data_folder_path() {
  // The first variable holding an absolute path wins. With LOCALAPPDATA set to "data" and HOME to
  // "/home/u", the relative value is skipped and the result is "/home/u/.local/share/Rararodar".
  if (auto local = absolute_from_environment("LOCALAPPDATA")) return *local / kFolderName;
  if (auto xdg = absolute_from_environment("XDG_DATA_HOME")) return *xdg / kFolderName;
  if (auto home = absolute_from_environment("HOME")) return *home / ".local" / "share" / kFolderName;
  return std::nullopt;
}

std::optional<std::filesystem::path> default_settings_path() {
  auto folder = data_folder_path();
  if (!folder) return std::nullopt;
  return *folder / "settings.json";
}

std::expected<std::filesystem::path, SettingsError> ensure_data_folder() {
  auto folder = data_folder_path();
  if (!folder) {
    return std::unexpected(SettingsError::io(std::make_error_code(std::errc::no_such_file_or_directory),
                                             "no data folder: LOCALAPPDATA, XDG_DATA_HOME and HOME are unset"));
  }
  if (auto made = ensure_private_folder(*folder); !made) {
    return std::unexpected(SettingsError::io(made.error().code, made.error().message));
  }
  return *folder;
}

}  // namespace rararodar
