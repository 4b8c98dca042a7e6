/*
 * Checks the four hotkey fields against each other and prepares the start-up view of the settings
 * page. Both rest on text in one fixed form: fields are normalised before they are compared, and
 * the stored document is parsed and validated before a view is built from it.
 */
#include "settings/hotkey_conflicts.h"

#include "common/try.h"

#include "settings/hotkey_text.h"
#include "settings/settings_reader.h"
#include "settings/settings_update.h"
#include "settings/settings_value_text.h"

#include <utility>

namespace rararodar {

PerHotkeySlot<std::expected<std::string, SettingsError>> normalize_hotkey_fields(const HotkeyFields& fields) {
  // Expanding the slot numbers builds the whole array in one expression, with result i belonging
  // to field i.
  auto normalized = [&fields]<size_t... slot>(std::index_sequence<slot...>) {
    return PerHotkeySlot<std::expected<std::string, SettingsError>>{normalize_hotkey_text(fields[slot])...};
  };
  return normalized(std::make_index_sequence<kHotkeySlotCount>{});
}

HotkeyFieldMessages validate_hotkey_conflicts(const HotkeyFields& fields) {
  const auto normalized = normalize_hotkey_fields(fields);
  HotkeyFieldMessages messages;
  for (size_t i = 0; i < normalized.size(); ++i) {
    if (!normalized[i]) messages[i] = std::string(kHotkeyInvalidMessage);
  }
  for (size_t first = 0; first < normalized.size(); ++first) {
    for (size_t second = first + 1; second < normalized.size(); ++second) {
      // Invalid fields are skipped, so they keep their own message. Blank fields normalise to an
      // empty text and may repeat freely.
      if (!normalized[first] || !normalized[second] || normalized[first]->empty()) continue;
      // Canonical texts are compared, so "Shift+Ctrl+D5" conflicts with "Control + Shift + 5":
      // both become "CTRL+SHIFT+5".
      if (*normalized[first] == *normalized[second]) {
        messages[first] = std::string(kHotkeyConflictMessage);
        messages[second] = std::string(kHotkeyConflictMessage);
      }
    }
  }
  return messages;
}

std::expected<StartupSettingsView, SettingsError> apply_startup_settings(SettingsStore store,
                                                                         std::filesystem::path settings_path) {
  // The document has to be read here, before the store is moved into the view below.
  const AppSettings settings = RARARODAR_TRY(parse_and_validate_settings(store.document));
  GeneralPreferences general;
  general.theme_mode = theme_mode_text(settings.theme_mode);
  general.ui_hot_key = settings.ui_hot_key;
  general.max_history_items = settings.max_history_items;
  general.auto_paste_enabled = settings.auto_paste_enabled;

  StartupSettingsView view{std::move(store), std::move(settings_path), settings, general_preferences_summary(general),
                           general.theme_mode, std::to_string(settings.max_history_items),
                           settings.auto_paste_enabled ? "On" : "Off", settings.ui_hot_key};
  return view;
}

}  // namespace rararodar
