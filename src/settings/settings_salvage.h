#pragma once

#include "settings/settings_file.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

// What a damaged settings file still holds that the program can use.
struct SettingsSalvage {
  SettingsDocument document;
  std::vector<std::string> reset_keys;  // record keys whose stored values were dropped, in reading order
};

// The bytes' own document with every record key whose value is refused taken out, so that key takes its
// default; every accepted value stays exactly as stored (never clamped) and keys the record does not
// read stay as they are. A key is judged alone, over `defaults`. Nothing when the bytes are not a JSON
// object within the size limit, or when what is left still does not read.
[[nodiscard]] std::optional<SettingsSalvage> salvage_settings_bytes(std::string_view bytes,
                                                                    const SettingsDocument& defaults);

}  // namespace rararodar
