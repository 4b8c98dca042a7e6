#pragma once

#include "settings/settings_value_text.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace rararodar {

// The groups in which a settings change is reported to the running program; each key of AppSettings
// belongs to exactly one. Codes are stable.
enum class SettingsChange : uint8_t {
  History = 0,
  TempCache = 1,
  Theme = 2,
  Font = 3,
  AutoPaste = 4,
  Hotkeys = 5,
  Ai = 6,
  MacroSafety = 7,
  Startup = 8,
  Window = 9,
  FloatingWidget = 10,
};

// The 35 ordinary settings keys of settings.json. Integers are held unsigned; a negative stored integer
// becomes its two's-complement value and so fails every upper bound.
struct AppSettings {
  std::optional<AiProviderKind> image_generation_provider;       // "ImageGenerationProvider"; "" = none
  std::string ui_font_family = "Cascadia Mono";                  // "UiFontFamily"; the UI falls back to an
                                                                 // installed monospace font when absent
  std::string temp_directory_path;                               // "TempDirectoryPath"; "" = default folder
  // "MaxHistoryItems". Files may hold any non-negative 64-bit value and saves accept up to 2^31-1, but the
  // history document holds at most 10,000 items: the history store treats larger values as 10,000.
  uint64_t max_history_items = 100;
  uint64_t max_total_temp_size_bytes = 10'737'418'240;           // "MaxTotalTempSizeBytes"
  uint64_t clipboard_max_memory_size_threshold_in_bytes = 5'242'880;  // "ClipboardMaxMemorySizeThresholdInBytes"
  ThemeMode theme_mode = ThemeMode::System;                      // "ThemeMode"
  bool auto_paste_enabled = false;                               // "AutoPasteEnabled"
  std::string ui_hot_key = "Ctrl + Shift + V";                   // "UiHotKey"
  std::string ui_hot_key2 = "Ctrl + Shift + Alt + V";            // "UiHotKey2"
  std::string snippet_hot_key = "Ctrl + Shift + S";              // "SnippetHotKey"
  std::string command_palette_hot_key = "Ctrl + Shift + P";      // "CommandPaletteHotKey"
  GeminiApiBackend gemini_api_backend = GeminiApiBackend::DeveloperApi;  // "GeminiApiBackend"
  std::string gemini_model_id = "gemini-3.8-flash";              // "GeminiModelId"
  std::string open_ai_model_id = "gpt-4o";                       // "OpenAIModelId"
  std::string anthropic_model_id = "claude-sonnet-5-5";          // "AnthropicModelId"
  std::string ollama_base_url = "http://127.0.0.1:11434";        // "OllamaBaseUrl"
  std::string ollama_model_id = "llama3";                        // "OllamaModelId"
  AiProviderKind selected_ai_provider = AiProviderKind::Gemini;  // "SelectedAIProvider"
  bool smart_actions_enabled = false;                            // "SmartActionsEnabled"
  bool smart_actions_data_transmission_consent = false;          // "SmartActionsDataTransmissionConsent"
  std::string smart_actions_consent_identity;                    // "SmartActionsConsentIdentity"
  bool auto_select_top_recommendation = true;                    // "AutoSelectTopRecommendation"
  bool advanced_macro_process_execution_enabled = false;         // "AdvancedMacroProcessExecutionEnabled"
  bool auto_start = false;                                       // "AutoStart"
  bool enable_compact_mode = false;                              // "EnableCompactMode"
  uint64_t window_width = 1000;                                  // "WindowWidth"
  uint64_t window_height = 800;                                  // "WindowHeight"
  bool enable_floating_widget = false;                           // "EnableFloatingWidget"
  bool show_floating_widget_for_text = false;                    // "ShowFloatingWidgetForText"
  bool show_floating_widget_for_image = true;                    // "ShowFloatingWidgetForImage"
  bool show_floating_widget_for_file_paths = false;              // "ShowFloatingWidgetForFilePaths"
  uint64_t floating_widget_width = 180;                          // "FloatingWidgetWidth"
  uint64_t floating_widget_height = 72;                          // "FloatingWidgetHeight"
  uint64_t floating_widget_display_duration_ms = 5000;           // "FloatingWidgetDisplayDurationMs"

  friend bool operator==(const AppSettings&, const AppSettings&) = default;
};

// Every default of the record.
AppSettings default_settings();

// The effective history limit: the history document never holds more items than this.
inline constexpr uint64_t kHistoryDocumentItemLimit = 10'000;

struct SettingsKeyInfo {
  std::string_view key;
  SettingsChange group;
};

template <typename T>
struct SettingsField {
  std::string_view key;
  SettingsChange group;
  T AppSettings::*member;
};
// Spelled out for compilers without deduction for aggregates (clang before 17, used by the fuzz build).
template <typename T>
SettingsField(std::string_view, SettingsChange, T AppSettings::*) -> SettingsField<T>;

// Each ordinary key once, in the order in which the reader reads them: the key list, the change groups and
// the writer follow from this table, so a new key is added here and in the record only.
inline constexpr std::tuple kAppSettingsFields{
    SettingsField{"ImageGenerationProvider", SettingsChange::Ai, &AppSettings::image_generation_provider},
    SettingsField{"UiFontFamily", SettingsChange::Font, &AppSettings::ui_font_family},
    SettingsField{"TempDirectoryPath", SettingsChange::TempCache, &AppSettings::temp_directory_path},
    SettingsField{"MaxHistoryItems", SettingsChange::History, &AppSettings::max_history_items},
    SettingsField{"MaxTotalTempSizeBytes", SettingsChange::TempCache, &AppSettings::max_total_temp_size_bytes},
    SettingsField{"ClipboardMaxMemorySizeThresholdInBytes", SettingsChange::TempCache, &AppSettings::clipboard_max_memory_size_threshold_in_bytes},
    SettingsField{"ThemeMode", SettingsChange::Theme, &AppSettings::theme_mode},
    SettingsField{"AutoPasteEnabled", SettingsChange::AutoPaste, &AppSettings::auto_paste_enabled},
    SettingsField{"UiHotKey", SettingsChange::Hotkeys, &AppSettings::ui_hot_key},
    SettingsField{"UiHotKey2", SettingsChange::Hotkeys, &AppSettings::ui_hot_key2},
    SettingsField{"SnippetHotKey", SettingsChange::Hotkeys, &AppSettings::snippet_hot_key},
    SettingsField{"CommandPaletteHotKey", SettingsChange::Hotkeys, &AppSettings::command_palette_hot_key},
    SettingsField{"GeminiApiBackend", SettingsChange::Ai, &AppSettings::gemini_api_backend},
    SettingsField{"GeminiModelId", SettingsChange::Ai, &AppSettings::gemini_model_id},
    SettingsField{"OpenAIModelId", SettingsChange::Ai, &AppSettings::open_ai_model_id},
    SettingsField{"AnthropicModelId", SettingsChange::Ai, &AppSettings::anthropic_model_id},
    SettingsField{"OllamaBaseUrl", SettingsChange::Ai, &AppSettings::ollama_base_url},
    SettingsField{"OllamaModelId", SettingsChange::Ai, &AppSettings::ollama_model_id},
    SettingsField{"SelectedAIProvider", SettingsChange::Ai, &AppSettings::selected_ai_provider},
    SettingsField{"SmartActionsEnabled", SettingsChange::Ai, &AppSettings::smart_actions_enabled},
    SettingsField{"SmartActionsDataTransmissionConsent", SettingsChange::Ai, &AppSettings::smart_actions_data_transmission_consent},
    SettingsField{"SmartActionsConsentIdentity", SettingsChange::Ai, &AppSettings::smart_actions_consent_identity},
    SettingsField{"AutoSelectTopRecommendation", SettingsChange::Ai, &AppSettings::auto_select_top_recommendation},
    SettingsField{"AdvancedMacroProcessExecutionEnabled", SettingsChange::MacroSafety, &AppSettings::advanced_macro_process_execution_enabled},
    SettingsField{"AutoStart", SettingsChange::Startup, &AppSettings::auto_start},
    SettingsField{"EnableCompactMode", SettingsChange::Window, &AppSettings::enable_compact_mode},
    SettingsField{"WindowWidth", SettingsChange::Window, &AppSettings::window_width},
    SettingsField{"WindowHeight", SettingsChange::Window, &AppSettings::window_height},
    SettingsField{"EnableFloatingWidget", SettingsChange::FloatingWidget, &AppSettings::enable_floating_widget},
    SettingsField{"ShowFloatingWidgetForText", SettingsChange::FloatingWidget, &AppSettings::show_floating_widget_for_text},
    SettingsField{"ShowFloatingWidgetForImage", SettingsChange::FloatingWidget, &AppSettings::show_floating_widget_for_image},
    SettingsField{"ShowFloatingWidgetForFilePaths", SettingsChange::FloatingWidget, &AppSettings::show_floating_widget_for_file_paths},
    SettingsField{"FloatingWidgetWidth", SettingsChange::FloatingWidget, &AppSettings::floating_widget_width},
    SettingsField{"FloatingWidgetHeight", SettingsChange::FloatingWidget, &AppSettings::floating_widget_height},
    SettingsField{"FloatingWidgetDisplayDurationMs", SettingsChange::FloatingWidget, &AppSettings::floating_widget_display_duration_ms},
};

static_assert(std::tuple_size_v<decltype(kAppSettingsFields)> == 35, "every ordinary key has one row");

template <typename Visit>
constexpr void for_each_settings_field(Visit&& visit) {
  std::apply([&](const auto&... field) { (visit(field), ...); }, kAppSettingsFields);
}

// The keyed row of a record member; a member without a key gives a row with an empty key.
template <typename T>
constexpr SettingsField<T> settings_field_of(T AppSettings::*member) {
  SettingsField<T> found{{}, {}, member};
  for_each_settings_field([&](const auto& field) {
    if constexpr (std::is_same_v<decltype(field.member), T AppSettings::*>) {
      if (field.member == member) found = field;
    }
  });
  return found;
}

// The 35 keys in the order in which the reader reads them, each with its change group.
std::span<const SettingsKeyInfo> app_settings_keys();

}  // namespace rararodar
