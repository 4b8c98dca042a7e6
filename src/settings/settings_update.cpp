#include "settings/settings_update.h"

#include "settings/hotkey_text.h"
#include "settings/settings_field_validation.h"
#include "settings/settings_reader.h"

#include "common/text_trim.h"
#include "common/utf.h"

#include <array>

namespace rararodar {

namespace {

struct HotkeySlot {
  std::string_view key;
  std::string AppSettings::*field;
};

constexpr std::array<HotkeySlot, 4> kHotkeySlots{{
    {"UiHotKey", &AppSettings::ui_hot_key},
    {"UiHotKey2", &AppSettings::ui_hot_key2},
    {"SnippetHotKey", &AppSettings::snippet_hot_key},
    {"CommandPaletteHotKey", &AppSettings::command_palette_hot_key},
}};

bool is_blank(std::string_view text) { return !is_valid_utf8(text) || trim_unicode_whitespace(text).empty(); }

std::string optional_provider_text(const std::optional<AiProviderKind>& provider) {
  return provider ? ai_provider_kind_text(*provider) : std::string();
}

}  // namespace

std::expected<void, SettingsError> validate_settings_update(const SettingsDocument& stored,
                                                            const AppSettings& settings) {
  auto current = parse_and_validate_settings(stored);
  if (!current) return std::unexpected(current.error());
  if (settings.max_history_items > kMaxSavedHistoryItems) {
    return std::unexpected(SettingsError::invalid_value("MaxHistoryItems"));
  }
  if (auto fields = validate_settings_fields(settings); !fields) return fields;

  for (const auto& slot : kHotkeySlots) {
    const std::string& text = settings.*slot.field;
    if (text == (*current).*slot.field) continue;
    auto normalized = normalize_hotkey_text(text);
    if (!normalized) return std::unexpected(SettingsError::invalid_value(std::string(slot.key)));
    for (const auto& other : kHotkeySlots) {
      if (other.key == slot.key) continue;
      auto other_key = hotkey_comparison_key(settings.*other.field);
      if (other_key && *other_key == *normalized) {
        return std::unexpected(SettingsError::invalid_value("HotkeyDuplicate"));
      }
    }
  }
  return {};
}

std::expected<SettingsDocument, SettingsError> write_settings_json(const SettingsDocument& stored,
                                                                   const AppSettings& s) {
  if (auto valid = validate_settings_update(stored, s); !valid) return std::unexpected(valid.error());
  if (!stored.root.is_object()) return std::unexpected(SettingsError::not_object());

  nlohmann::json root = stored.root;
  root["ImageGenerationProvider"] = optional_provider_text(s.image_generation_provider);
  root["UiFontFamily"] = s.ui_font_family;
  root["TempDirectoryPath"] = s.temp_directory_path;
  root["MaxHistoryItems"] = s.max_history_items;
  root["MaxTotalTempSizeBytes"] = s.max_total_temp_size_bytes;
  root["ClipboardMaxMemorySizeThresholdInBytes"] = s.clipboard_max_memory_size_threshold_in_bytes;
  root["ThemeMode"] = theme_mode_text(s.theme_mode);
  root["AutoPasteEnabled"] = s.auto_paste_enabled;
  root["UiHotKey"] = s.ui_hot_key;
  root["UiHotKey2"] = s.ui_hot_key2;
  root["SnippetHotKey"] = s.snippet_hot_key;
  root["CommandPaletteHotKey"] = s.command_palette_hot_key;
  root["GeminiApiBackend"] = gemini_api_backend_text(s.gemini_api_backend);
  root["GeminiModelId"] = s.gemini_model_id;
  root["OpenAIModelId"] = s.open_ai_model_id;
  root["AnthropicModelId"] = s.anthropic_model_id;
  root["OllamaBaseUrl"] = s.ollama_base_url;
  root["OllamaModelId"] = s.ollama_model_id;
  root["SelectedAIProvider"] = ai_provider_kind_text(s.selected_ai_provider);
  root["SmartActionsEnabled"] = s.smart_actions_enabled;
  root["SmartActionsDataTransmissionConsent"] = s.smart_actions_data_transmission_consent;
  root["SmartActionsConsentIdentity"] = s.smart_actions_consent_identity;
  root["AutoSelectTopRecommendation"] = s.auto_select_top_recommendation;
  root["AdvancedMacroProcessExecutionEnabled"] = s.advanced_macro_process_execution_enabled;
  root["AutoStart"] = s.auto_start;
  root["EnableCompactMode"] = s.enable_compact_mode;
  root["WindowWidth"] = s.window_width;
  root["WindowHeight"] = s.window_height;
  root["EnableFloatingWidget"] = s.enable_floating_widget;
  root["ShowFloatingWidgetForText"] = s.show_floating_widget_for_text;
  root["ShowFloatingWidgetForImage"] = s.show_floating_widget_for_image;
  root["ShowFloatingWidgetForFilePaths"] = s.show_floating_widget_for_file_paths;
  root["FloatingWidgetWidth"] = s.floating_widget_width;
  root["FloatingWidgetHeight"] = s.floating_widget_height;
  root["FloatingWidgetDisplayDurationMs"] = s.floating_widget_display_duration_ms;

  GeneralPreferences general{theme_mode_text(s.theme_mode), s.ui_hot_key, s.max_history_items, s.auto_paste_enabled};
  return SettingsDocument{std::move(general), std::move(root)};
}

std::expected<SettingsDocument, SettingsError> apply_general_preferences(const SettingsDocument& document,
                                                                         const GeneralPreferences& general) {
  if (general.max_history_items > kMaxSavedHistoryItems) {
    return std::unexpected(SettingsError::invalid_value("MaxHistoryItems"));
  }
  if (auto theme = parse_theme_mode(general.theme_mode); !theme) return std::unexpected(theme.error());
  auto normalized = normalize_hotkey_text(general.ui_hot_key);
  if (!normalized) return std::unexpected(normalized.error());

  if (document.root.is_object()) {
    for (std::string_view key : {"UiHotKey2", "SnippetHotKey", "CommandPaletteHotKey"}) {
      auto text = read_settings_string(document.root, key);
      if (!text) return std::unexpected(text.error());
      if (!*text || is_blank(**text)) continue;
      auto comparison = hotkey_comparison_key(**text);
      if (comparison && *comparison == *normalized) {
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
  auto empty = load_settings_bytes("{}");
  if (!empty) return std::unexpected(empty.error());
  auto written = write_settings_json(*empty, default_settings());
  if (!written) return std::unexpected(written.error());
  return apply_general_preferences(*written, default_theme_and_hotkey());
}

}  // namespace rararodar
