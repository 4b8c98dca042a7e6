#pragma once

#include "settings/app_settings.h"
#include "settings/settings_error.h"
#include "settings/settings_file.h"

#include <expected>
#include <string>
#include <string_view>

namespace rararodar {

// Saves accept at most this history limit, although files may hold more.
inline constexpr uint64_t kMaxSavedHistoryItems = 2'147'483'647;

// The save-time check of a new record against the stored document: the stored record must read, the
// history limit fit 31 bits, the fields pass, and every hotkey slot whose text changed must normalise
// (else InvalidValue(slot key)) and not match another slot (else InvalidValue("HotkeyDuplicate")).
[[nodiscard]] std::expected<void, SettingsError> validate_settings_update(const SettingsDocument& stored,
                                                            const AppSettings& settings);

// A copy of the stored document with the 35 keys of the record written (every other key kept) and the
// general preferences taken from the record.
[[nodiscard]] std::expected<SettingsDocument, SettingsError> write_settings_json(const SettingsDocument& stored,
                                                                   const AppSettings& settings);

// A copy of the document with the four general keys set ("UiHotKey" as given, not normalised).
[[nodiscard]] std::expected<SettingsDocument, SettingsError> apply_general_preferences(const SettingsDocument& document,
                                                                         const GeneralPreferences& general);

// A copy of the document with one key set, rendered compactly and loaded again (so size limits apply and
// the general preferences are fresh).
[[nodiscard]] std::expected<SettingsDocument, SettingsError> set_settings_key_and_render(const SettingsDocument& document,
                                                                           std::string_view key,
                                                                           const nlohmann::json& value);

// "Theme: System | History limit: 100 | Auto-paste: Off | Hotkey: Ctrl + Shift + V"
std::string general_preferences_summary(const GeneralPreferences& general);

// The document a first start writes: "{}" with every default of the record and the default general
// preferences.
[[nodiscard]] std::expected<SettingsDocument, SettingsError> build_default_settings_document();

}  // namespace rararodar
