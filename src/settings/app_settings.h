#pragma once

#include "settings/settings_value_text.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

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

// The 35 keys in the order in which the reader reads them, each with its change group.
std::span<const SettingsKeyInfo> app_settings_keys();

}  // namespace rararodar
