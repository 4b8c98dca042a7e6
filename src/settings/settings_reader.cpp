#include "settings/settings_reader.h"

#include "settings/settings_field_validation.h"

#include "common/try.h"

#include <algorithm>
#include <limits>

namespace rararodar {

namespace {

const nlohmann::json* find_key(const nlohmann::json& root, std::string_view key) {
  auto it = root.find(key);
  return it == root.end() ? nullptr : &*it;
}

// Reads the keys of the record into `settings` in their fixed order; each step either leaves the default
// (absent key) or stores the value, or fails.
class RecordReader {
 public:
  explicit RecordReader(const nlohmann::json& root) : root_(root) {}

  std::expected<void, SettingsError> text(std::string_view key, std::string& field) {
    auto value = RARARODAR_TRY(read_settings_string(root_, key));
    if (value) field = std::move(*value);
    return {};
  }

  std::expected<void, SettingsError> integer(std::string_view key, uint64_t& field) {
    const auto value = RARARODAR_TRY(read_settings_integer(root_, key));
    if (value) field = static_cast<uint64_t>(*value);  // negative values wrap and fail every upper bound
    return {};
  }

  std::expected<void, SettingsError> flag(std::string_view key, bool& field) {
    const auto value = RARARODAR_TRY(read_settings_flag(root_, key));
    if (value) field = *value;
    return {};
  }

  // A choice key: absent keys go through the same parser with the default's text.
  template <typename Enum, typename Parse>
  std::expected<void, SettingsError> choice(std::string_view key, Enum& field, std::string default_text,
                                            Parse parse) {
    auto value = RARARODAR_TRY(read_settings_string(root_, key));
    field = RARARODAR_TRY(parse(value.value_or(std::move(default_text))));
    return {};
  }

 private:
  const nlohmann::json& root_;
};

}  // namespace

std::expected<std::optional<std::string>, SettingsError> read_settings_string(const nlohmann::json& root,
                                                                              std::string_view key) {
  const nlohmann::json* value = find_key(root, key);
  if (value == nullptr) return std::optional<std::string>();
  if (!value->is_string()) return std::unexpected(SettingsError::wrong_type(std::string(key)));
  return std::optional<std::string>(value->get<std::string>());
}

std::expected<std::optional<int64_t>, SettingsError> read_settings_integer(const nlohmann::json& root,
                                                                           std::string_view key) {
  const nlohmann::json* value = find_key(root, key);
  if (value == nullptr) return std::optional<int64_t>();
  if (value->is_number_unsigned()) {
    auto number = value->get<uint64_t>();
    if (number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      return std::unexpected(SettingsError::wrong_type(std::string(key)));
    }
    return std::optional<int64_t>(static_cast<int64_t>(number));
  }
  if (value->is_number_integer()) return std::optional<int64_t>(value->get<int64_t>());
  return std::unexpected(SettingsError::wrong_type(std::string(key)));
}

std::expected<std::optional<bool>, SettingsError> read_settings_flag(const nlohmann::json& root,
                                                                     std::string_view key) {
  const nlohmann::json* value = find_key(root, key);
  if (value == nullptr) return std::optional<bool>();
  if (!value->is_boolean()) return std::unexpected(SettingsError::wrong_type(std::string(key)));
  return std::optional<bool>(value->get<bool>());
}

std::expected<AppSettings, SettingsError> parse_and_validate_settings(const SettingsDocument& document) {
  const nlohmann::json& root = document.root;
  if (!root.is_object()) return std::unexpected(SettingsError::not_object());

  AppSettings s = default_settings();
  RecordReader read(root);
  std::string image_provider_text;
  RARARODAR_TRY(read.text("ImageGenerationProvider", image_provider_text));
  RARARODAR_TRY(read.text("UiFontFamily", s.ui_font_family));
  RARARODAR_TRY(read.text("TempDirectoryPath", s.temp_directory_path));
  RARARODAR_TRY(read.integer("MaxHistoryItems", s.max_history_items));
  RARARODAR_TRY(read.integer("MaxTotalTempSizeBytes", s.max_total_temp_size_bytes));
  RARARODAR_TRY(read.integer("ClipboardMaxMemorySizeThresholdInBytes", s.clipboard_max_memory_size_threshold_in_bytes));
  RARARODAR_TRY(read.choice("ThemeMode", s.theme_mode, theme_mode_text(s.theme_mode), parse_theme_mode));
  RARARODAR_TRY(read.flag("AutoPasteEnabled", s.auto_paste_enabled));
  RARARODAR_TRY(read.text("UiHotKey", s.ui_hot_key));
  RARARODAR_TRY(read.text("UiHotKey2", s.ui_hot_key2));
  RARARODAR_TRY(read.text("SnippetHotKey", s.snippet_hot_key));
  RARARODAR_TRY(read.text("CommandPaletteHotKey", s.command_palette_hot_key));
  RARARODAR_TRY(read.choice("GeminiApiBackend", s.gemini_api_backend, gemini_api_backend_text(s.gemini_api_backend),
                            parse_gemini_api_backend));
  RARARODAR_TRY(read.text("GeminiModelId", s.gemini_model_id));
  RARARODAR_TRY(read.text("OpenAIModelId", s.open_ai_model_id));
  RARARODAR_TRY(read.text("AnthropicModelId", s.anthropic_model_id));
  RARARODAR_TRY(read.text("OllamaBaseUrl", s.ollama_base_url));
  RARARODAR_TRY(read.text("OllamaModelId", s.ollama_model_id));
  RARARODAR_TRY(read.choice("SelectedAIProvider", s.selected_ai_provider, ai_provider_kind_text(s.selected_ai_provider),
                            [](std::string_view text) { return parse_ai_provider_kind(text, "SelectedAIProvider"); }));
  if (!image_provider_text.empty()) {
    s.image_generation_provider = RARARODAR_TRY(parse_ai_provider_kind(image_provider_text, "ImageGenerationProvider"));
  }
  RARARODAR_TRY(read.flag("SmartActionsEnabled", s.smart_actions_enabled));
  RARARODAR_TRY(read.flag("SmartActionsDataTransmissionConsent", s.smart_actions_data_transmission_consent));
  RARARODAR_TRY(read.text("SmartActionsConsentIdentity", s.smart_actions_consent_identity));
  RARARODAR_TRY(read.flag("AutoSelectTopRecommendation", s.auto_select_top_recommendation));
  RARARODAR_TRY(read.flag("AdvancedMacroProcessExecutionEnabled", s.advanced_macro_process_execution_enabled));
  RARARODAR_TRY(read.flag("AutoStart", s.auto_start));
  RARARODAR_TRY(read.flag("EnableCompactMode", s.enable_compact_mode));
  RARARODAR_TRY(read.integer("WindowWidth", s.window_width));
  RARARODAR_TRY(read.integer("WindowHeight", s.window_height));
  RARARODAR_TRY(read.flag("EnableFloatingWidget", s.enable_floating_widget));
  RARARODAR_TRY(read.flag("ShowFloatingWidgetForText", s.show_floating_widget_for_text));
  RARARODAR_TRY(read.flag("ShowFloatingWidgetForImage", s.show_floating_widget_for_image));
  RARARODAR_TRY(read.flag("ShowFloatingWidgetForFilePaths", s.show_floating_widget_for_file_paths));
  RARARODAR_TRY(read.integer("FloatingWidgetWidth", s.floating_widget_width));
  RARARODAR_TRY(read.integer("FloatingWidgetHeight", s.floating_widget_height));
  RARARODAR_TRY(read.integer("FloatingWidgetDisplayDurationMs", s.floating_widget_display_duration_ms));

  if (static_cast<int64_t>(s.max_history_items) < 0) {
    return std::unexpected(SettingsError::invalid_value("MaxHistoryItems"));
  }
  RARARODAR_TRY(validate_settings_fields(s));
  return s;
}

std::expected<std::optional<std::string>, SettingsError> read_protected_field_text(const SettingsDocument& document,
                                                                                   std::string_view key) {
  if (std::ranges::find(kProtectedFieldKeys, key) == std::end(kProtectedFieldKeys)) {
    return std::unexpected(SettingsError::invalid_value("SecretField"));
  }
  if (!document.root.is_object()) return std::unexpected(SettingsError::not_object());
  const nlohmann::json* value = find_key(document.root, key);
  if (value == nullptr || value->is_null()) return std::optional<std::string>();
  if (!value->is_string()) return std::unexpected(SettingsError::wrong_type(std::string(key)));
  auto text = value->get<std::string>();
  if (text.empty()) return std::optional<std::string>();
  return std::optional<std::string>(std::move(text));
}

}  // namespace rararodar
