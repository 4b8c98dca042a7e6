#pragma once

#include "settings/settings_error.h"
#include "settings/settings_file.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string_view>

namespace rararodar {

// Where the content of the settings file came from at a first start.
enum class SettingsFileSource : uint8_t { Existing = 0, Backup = 1, Defaults = 2 };

struct SettingsFileOutcome {
  SettingsStore store;  // generation 0
  bool repaired = false;  // a damaged file was quarantined and rebuilt
  SettingsFileSource source = SettingsFileSource::Defaults;
};

// The tag first starts pass.
inline constexpr std::string_view kFreshInstallTag = "fresh-install-v1";

// 1 to 64 characters, each an ASCII letter, digit or '-'; else InvalidTag.
[[nodiscard]] std::expected<void, SettingsError> validate_file_tag(std::string_view tag);

// True when the record reads and the general preferences are all at their defaults.
bool is_default_settings_document(const SettingsDocument& document);

// Copies the damaged bytes to "<file name>.corrupt.<tag>" beside the settings file: created new (an existing
// copy is an Io error), 0600, flushed. Links on the path are refused ("reparse point rejected").
[[nodiscard]] std::expected<void, SettingsError> quarantine_corrupt_file(const std::filesystem::path& settings_path,
                                                           std::string_view tag, std::string_view bytes);

// First start: writes the defaults when there is no file; keeps a pristine default file; otherwise sets the
// damaged bytes aside and rebuilds the file from a pristine backup copy or the defaults. Never overwrites
// bytes it has not first copied away, nor a file that changes while it works.
[[nodiscard]] std::expected<SettingsFileOutcome, SettingsError> write_json_with_backup(const std::filesystem::path& settings_path,
                                                                         const SettingsDocument& defaults,
                                                                         std::string_view tag);

}  // namespace rararodar
