#pragma once

#include "settings/settings_error.h"
#include "settings/settings_file.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

// A damaged file is read whole so that all of it can be set aside; beyond this it is left alone.
inline constexpr size_t kMaxDamagedSettingsBytes = 256u << 20;

// Where the content of the settings file came from: kept, rebuilt from the backup copy or the defaults,
// or rebuilt from what the damaged file still held.
enum class SettingsFileSource : uint8_t { Existing = 0, Backup = 1, Defaults = 2, Salvaged = 3 };

struct SettingsFileOutcome {
  SettingsStore store;  // generation 0
  bool repaired = false;  // a damaged file was quarantined and rebuilt
  SettingsFileSource source = SettingsFileSource::Defaults;
  std::filesystem::path set_aside;      // the copy of the damaged bytes, when one was made
  std::vector<std::string> reset_keys;  // Salvaged: the keys that went back to their defaults
};

// The tag first starts pass.
inline constexpr std::string_view kFreshInstallTag = "fresh-install-v1";

// 1 to 64 characters, each an ASCII letter, digit or '-'; else InvalidTag.
[[nodiscard]] std::expected<void, SettingsError> validate_file_tag(std::string_view tag);

// True when the record reads and the general preferences are all at their defaults.
bool is_default_settings_document(const SettingsDocument& document);

// Copies the damaged bytes to "<file name>.corrupt.<tag>" beside the settings file, or, while that name is
// taken by an earlier copy, to the first free "<file name>.corrupt.<tag>.<n>" (n from 2): always a new file,
// 0600, flushed; no earlier copy is touched. Links on the path are refused ("reparse point rejected").
// Returns the copy's path.
[[nodiscard]] std::expected<std::filesystem::path, SettingsError> quarantine_corrupt_file(
    const std::filesystem::path& settings_path, std::string_view tag, std::string_view bytes);

// First start: writes the defaults when there is no file; keeps a pristine default file; otherwise sets the
// damaged bytes aside and rebuilds the file from a pristine backup copy or the defaults. Never overwrites
// bytes it has not first copied away, nor a file that changes while it works.
[[nodiscard]] std::expected<SettingsFileOutcome, SettingsError> write_json_with_backup(const std::filesystem::path& settings_path,
                                                                         const SettingsDocument& defaults,
                                                                         std::string_view tag);

// A later start whose settings file does not read: sets the damaged bytes aside as above and rebuilds the
// file from what it still holds (every value the record accepts, and every key it does not read), or,
// when it is not a JSON object, from a pristine backup copy or the defaults. A file that reads by now is
// kept unwritten. Never overwrites bytes it has not first copied away, nor a file that changes meanwhile.
[[nodiscard]] std::expected<SettingsFileOutcome, SettingsError> repair_damaged_settings(
    const std::filesystem::path& settings_path, const SettingsDocument& defaults, std::string_view tag);

}  // namespace rararodar
