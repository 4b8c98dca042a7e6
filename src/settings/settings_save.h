#pragma once

#include "settings/settings_error.h"
#include "settings/settings_file.h"
#include "settings/settings_file_access.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace rararodar {

// A successful save; enough to undo it later.
struct SettingsSaveOutcome {
  SettingsDocument previous_document;
  std::string previous_bytes;  // the store's bytes before the save, now also in the backup copy
  std::string written_bytes;   // the new file content
  uint64_t previous_generation = 0;
  uint64_t generation = 0;
  // Set when the new bytes were written (the atomic replace succeeded) but reading them back failed and
  // putting the previous bytes back failed too: the new content is in place and the store follows it, but
  // it was not read back. Empty after a normal save.
  std::optional<SettingsError> read_back_error;
};

// Pretty JSON (two-space indentation, sorted keys) and one final line feed, or Serialize.
[[nodiscard]] std::expected<std::string, SettingsError> render_settings_json(const SettingsDocument& document);

// The sibling backup copy: the extension replaced by "json.bak" ("settings.json" -> "settings.json.bak").
std::filesystem::path settings_backup_path(const std::filesystem::path& settings_path);

// The only way a changed document reaches the file: validates it, refuses to overwrite a file that no
// longer holds the store's last bytes (ExternalChange), copies the previous bytes to the backup copy,
// replaces the file atomically, reads it back and only then updates the store. On failure the store is
// unchanged. The caller holds the "settings store" lock.
[[nodiscard]] std::expected<SettingsSaveOutcome, SettingsError> save_settings_document(
    SettingsStore& store, const SettingsDocument& document,
    SettingsFileAccess& files = real_settings_file_access());

}  // namespace rararodar
