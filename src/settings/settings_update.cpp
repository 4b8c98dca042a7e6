#include "settings/settings_update.h"

#include "common/try.h"

#include "settings/hotkey_slots.h"
#include "settings/hotkey_text.h"
#include "settings/settings_field_validation.h"
#include "settings/settings_reader.h"

#include "common/text_trim.h"
#include "common/utf.h"

namespace rararodar {

namespace {

bool is_blank(std::string_view text) { return !is_valid_utf8(text) || trim_unicode_whitespace(text).empty(); }

std::string optional_provider_text(const std::optional<AiProviderKind>& provider) {
  return provider ? ai_provider_kind_text(*provider) : std::string();
}

// A record value as settings.json stores it: enumerations by their text, "" for no provider.
nlohmann::json stored_value(const std::optional<AiProviderKind>& provider) { return optional_provider_text(provider); }
nlohmann::json stored_value(ThemeMode mode) { return theme_mode_text(mode); }
nlohmann::json stored_value(GeminiApiBackend backend) { return gemini_api_backend_text(backend); }
nlohmann::json stored_value(AiProviderKind kind) { return ai_provider_kind_text(kind); }
nlohmann::json stored_value(const std::string& text) { return text; }
nlohmann::json stored_value(uint64_t number) { return number; }
nlohmann::json stored_value(bool flag) { return flag; }

}  // namespace

std::expected<void, SettingsError> validate_settings_update(const SettingsDocument& stored,
                                                            const AppSettings& settings) {
  const AppSettings current = RARARODAR_TRY(parse_and_validate_settings(stored));
  if (settings.max_history_items > kMaxSavedHistoryItems) {
    return std::unexpected(SettingsError::invalid_value("MaxHistoryItems"));
  }
  RARARODAR_TRY(validate_settings_fields(settings));

  for (const HotkeySlotEntry& slot : kHotkeySlots) {
    const std::string& text = settings.*slot.text;
    if (text == current.*slot.text) continue;
    auto normalized = normalize_hotkey_text(text);
    if (!normalized) return std::unexpected(SettingsError::invalid_value(std::string(hotkey_slot_key(slot.slot))));
    for (const HotkeySlotEntry& other : kHotkeySlots) {
      if (other.slot == slot.slot) continue;
      auto other_key = hotkey_comparison_key(settings.*other.text);
      if (other_key && *other_key == *normalized) {
        return std::unexpected(SettingsError::invalid_value("HotkeyDuplicate"));
      }
    }
  }
  return {};
}

std::expected<SettingsDocument, SettingsError> write_settings_json(const SettingsDocument& stored,
                                                                   const AppSettings& s) {
  RARARODAR_TRY(validate_settings_update(stored, s));
  if (!stored.root.is_object()) return std::unexpected(SettingsError::not_object());

  nlohmann::json root = stored.root;
  for_each_settings_field([&](const auto& field) { root[field.key] = stored_value(s.*field.member); });

  GeneralPreferences general{theme_mode_text(s.theme_mode), s.ui_hot_key, s.max_history_items, s.auto_paste_enabled};
  return SettingsDocument{std::move(general), std::move(root)};
}

std::expected<SettingsDocument, SettingsError> apply_general_preferences(const SettingsDocument& document,
                                                                         const GeneralPreferences& general) {
  if (general.max_history_items > kMaxSavedHistoryItems) {
    return std::unexpected(SettingsError::invalid_value("MaxHistoryItems"));
  }
  RARARODAR_TRY(parse_theme_mode(general.theme_mode));
  const auto normalized = RARARODAR_TRY(normalize_hotkey_text(general.ui_hot_key));

  if (document.root.is_object()) {
    for (const HotkeySlotEntry& other : kHotkeySlots) {
      if (other.slot == HotkeySlot::Main) continue;
      const auto text = RARARODAR_TRY(read_settings_string(document.root, hotkey_slot_key(other.slot)));
      if (!text || is_blank(*text)) continue;
      auto comparison = hotkey_comparison_key(*text);
      if (comparison && *comparison == normalized) {
        return std::unexpected(SettingsError::invalid_value("UiHotKeyDuplicate"));
      }
    }
  }
  if (!document.root.is_object()) return std::unexpected(SettingsError::not_object());

  nlohmann::json root = document.root;
  root["MaxHistoryItems"] = general.max_history_items;
  root["ThemeMode"] = general.theme_mode;
  root["AutoPasteEnabled"] = general.auto_paste_enabled;
  root["UiHotKey"] = general.ui_hot_key;
  return SettingsDocument{general, std::move(root)};
}

std::expected<SettingsDocument, SettingsError> set_settings_key_and_render(const SettingsDocument& document,
                                                                           std::string_view key,
                                                                           const nlohmann::json& value) {
  if (!document.root.is_object()) return std::unexpected(SettingsError::not_object());
  nlohmann::json root = document.root;
  root[std::string(key)] = value;
  std::string text;
  try {
    text = write_json_compact(root);
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(SettingsError::json(error.what()));
  }
  return load_settings_bytes(text);
}

std::string general_preferences_summary(const GeneralPreferences& general) {
  return "Theme: " + general.theme_mode + " | History limit: " + std::to_string(general.max_history_items) +
         " | Auto-paste: " + (general.auto_paste_enabled ? "On" : "Off") + " | Hotkey: " + general.ui_hot_key;
}

std::expected<SettingsDocument, SettingsError> build_default_settings_document() {
  const SettingsDocument empty = RARARODAR_TRY(load_settings_bytes("{}"));
  const SettingsDocument written = RARARODAR_TRY(write_settings_json(empty, default_settings()));
  return apply_general_preferences(written, default_theme_and_hotkey());
}

}  // namespace rararodar
