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

// How a key's value is checked once the whole record was read. Checks run by ascending `order` (keys of one
// order in table order) and the first failure is InvalidValue with `group`, or with the key when it has none.
struct SettingsCheck {
  enum class Rule : uint8_t {
    None,
    Text,         // valid UTF-8 of at most `high` bytes, no control character, not blank unless `allow_blank`
    NoNul,        // no U+0000
    AtMost,       // at most `high`
    InRange,      // `low` to `high`
    HttpBaseUrl,  // a Text rule, then an HTTP base URL
  };
  uint8_t order = 0;  // 0: not checked
  Rule rule = Rule::None;
  uint64_t low = 0;
  uint64_t high = 0;
  bool allow_blank = false;
  std::string_view group;
};

namespace settings_check {
constexpr SettingsCheck none() { return {}; }
constexpr SettingsCheck text(uint8_t order, uint64_t max_bytes, bool allow_blank) {
  return {order, SettingsCheck::Rule::Text, 0, max_bytes, allow_blank, {}};
}
constexpr SettingsCheck no_nul(uint8_t order) { return {order, SettingsCheck::Rule::NoNul, 0, 0, false, {}}; }
constexpr SettingsCheck at_most(uint8_t order, uint64_t high) {
  return {order, SettingsCheck::Rule::AtMost, 0, high, false, {}};
}
constexpr SettingsCheck in_range(uint8_t order, uint64_t low, uint64_t high, std::string_view group) {
  return {order, SettingsCheck::Rule::InRange, low, high, false, group};
}
constexpr SettingsCheck http_base_url(uint8_t order, uint64_t max_bytes) {
  return {order, SettingsCheck::Rule::HttpBaseUrl, 0, max_bytes, false, {}};
}
}  // namespace settings_check

// The 35 ordinary settings keys of settings.json, each declared once: its key, its member in AppSettings, its
// stored kind, its default, its change group and its check. The record, the reader, the writer, the key list
// and the checks all come from this table, in its order, which is the order in which the reader reads the
// keys. Integers are held unsigned; a negative stored integer becomes its two's-complement value and so fails
// every upper bound.
//
// "UiFontFamily": the UI falls back to an installed monospace font when the family is absent.
// "MaxHistoryItems": files may hold any non-negative 64-bit value and saves accept up to 2^31-1, but the history
// document holds at most 10,000 items: the history store treats larger values as 10,000.
// clang-format off
#define RARARODAR_APP_SETTINGS(KEY)                                                                                  \
  KEY("ImageGenerationProvider", image_generation_provider, std::optional<AiProviderKind>, std::nullopt, Ai,        \
      settings_check::none())                                                                                       \
  KEY("UiFontFamily", ui_font_family, std::string, "Cascadia Mono", Font, settings_check::text(1, 256, false))       \
  KEY("TempDirectoryPath", temp_directory_path, std::string, "", TempCache, settings_check::no_nul(2))              \
  KEY("MaxHistoryItems", max_history_items, uint64_t, 100, History, settings_check::none())                         \
  KEY("MaxTotalTempSizeBytes", max_total_temp_size_bytes, uint64_t, 10'737'418'240, TempCache,                      \
      settings_check::at_most(3, 1'099'511'627'776))                                                                \
  KEY("ClipboardMaxMemorySizeThresholdInBytes", clipboard_max_memory_size_threshold_in_bytes, uint64_t, 5'242'880, \
      TempCache, settings_check::at_most(4, 1'073'741'824))                                                         \
  KEY("ThemeMode", theme_mode, ThemeMode, ThemeMode::System, Theme, settings_check::none())                         \
  KEY("AutoPasteEnabled", auto_paste_enabled, bool, false, AutoPaste, settings_check::none())                       \
  KEY("UiHotKey", ui_hot_key, std::string, "Ctrl + Shift + V", Hotkeys, settings_check::text(10, 128, true))        \
  KEY("UiHotKey2", ui_hot_key2, std::string, "Ctrl + Shift + Alt + V", Hotkeys, settings_check::text(10, 128, true)) \
  KEY("SnippetHotKey", snippet_hot_key, std::string, "Ctrl + Shift + S", Hotkeys, settings_check::text(10, 128, true))\
  KEY("CommandPaletteHotKey", command_palette_hot_key, std::string, "Ctrl + Shift + P", Hotkeys,                    \
      settings_check::text(10, 128, true))                                                                          \
  KEY("GeminiApiBackend", gemini_api_backend, GeminiApiBackend, GeminiApiBackend::DeveloperApi, Ai,                 \
      settings_check::none())                                                                                       \
  KEY("GeminiModelId", gemini_model_id, std::string, "gemini-3.8-flash", Ai, settings_check::text(5, 256, false))   \
  KEY("OpenAIModelId", open_ai_model_id, std::string, "gpt-4o", Ai, settings_check::text(5, 256, false))            \
  KEY("AnthropicModelId", anthropic_model_id, std::string, "claude-sonnet-5-5", Ai,                                 \
      settings_check::text(5, 256, false))                                                                          \
  KEY("OllamaBaseUrl", ollama_base_url, std::string, "http://127.0.0.1:11434", Ai,                                  \
      settings_check::http_base_url(7, 2048))                                                                       \
  KEY("OllamaModelId", ollama_model_id, std::string, "llama3", Ai, settings_check::text(5, 256, false))             \
  KEY("SelectedAIProvider", selected_ai_provider, AiProviderKind, AiProviderKind::Gemini, Ai,                       \
      settings_check::none())                                                                                       \
  KEY("SmartActionsEnabled", smart_actions_enabled, bool, false, Ai, settings_check::none())                        \
  KEY("SmartActionsDataTransmissionConsent", smart_actions_data_transmission_consent, bool, false, Ai,              \
      settings_check::none())                                                                                       \
  KEY("SmartActionsConsentIdentity", smart_actions_consent_identity, std::string, "", Ai,                           \
      settings_check::text(6, 2048, true))                                                                          \
  KEY("AutoSelectTopRecommendation", auto_select_top_recommendation, bool, true, Ai, settings_check::none())        \
  KEY("AdvancedMacroProcessExecutionEnabled", advanced_macro_process_execution_enabled, bool, false, MacroSafety,   \
      settings_check::none())                                                                                       \
  KEY("AutoStart", auto_start, bool, false, Startup, settings_check::none())                                        \
  KEY("EnableCompactMode", enable_compact_mode, bool, false, Window, settings_check::none())                        \
  KEY("WindowWidth", window_width, uint64_t, 1000, Window, settings_check::in_range(8, 320, 16384, "WindowSize"))    \
  KEY("WindowHeight", window_height, uint64_t, 800, Window, settings_check::in_range(8, 240, 16384, "WindowSize"))   \
  KEY("EnableFloatingWidget", enable_floating_widget, bool, false, FloatingWidget, settings_check::none())          \
  KEY("ShowFloatingWidgetForText", show_floating_widget_for_text, bool, false, FloatingWidget,                      \
      settings_check::none())                                                                                       \
  KEY("ShowFloatingWidgetForImage", show_floating_widget_for_image, bool, true, FloatingWidget,                     \
      settings_check::none())                                                                                       \
  KEY("ShowFloatingWidgetForFilePaths", show_floating_widget_for_file_paths, bool, false, FloatingWidget,           \
      settings_check::none())                                                                                       \
  KEY("FloatingWidgetWidth", floating_widget_width, uint64_t, 180, FloatingWidget,                                  \
      settings_check::in_range(9, 64, 4096, "FloatingWidget"))                                                      \
  KEY("FloatingWidgetHeight", floating_widget_height, uint64_t, 72, FloatingWidget,                                 \
      settings_check::in_range(9, 48, 4096, "FloatingWidget"))                                                      \
  KEY("FloatingWidgetDisplayDurationMs", floating_widget_display_duration_ms, uint64_t, 5000, FloatingWidget,       \
      settings_check::in_range(9, 100, 600000, "FloatingWidget"))
// clang-format on

// The highest check order of the table.
inline constexpr uint8_t kLastSettingsCheckOrder = 10;

struct AppSettings {
#define RARARODAR_SETTINGS_MEMBER(key, member, type, initial, group, check) type member = initial;
  RARARODAR_APP_SETTINGS(RARARODAR_SETTINGS_MEMBER)
#undef RARARODAR_SETTINGS_MEMBER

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
  SettingsCheck check;
};
// Spelled out for compilers without deduction for aggregates (clang before 17, used by the fuzz build).
template <typename T>
SettingsField(std::string_view, SettingsChange, T AppSettings::*) -> SettingsField<T>;
template <typename T>
SettingsField(std::string_view, SettingsChange, T AppSettings::*, SettingsCheck) -> SettingsField<T>;

// The table's rows, in its order.
inline constexpr std::tuple kAppSettingsFields{
#define RARARODAR_SETTINGS_ROW(key, member, type, initial, group, check) \
  SettingsField{key, SettingsChange::group, &AppSettings::member, check},
    RARARODAR_APP_SETTINGS(RARARODAR_SETTINGS_ROW)
#undef RARARODAR_SETTINGS_ROW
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
