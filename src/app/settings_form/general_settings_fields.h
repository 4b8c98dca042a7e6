#pragma once

// Each general setting declared once: its field in the form record and in the save request, its edited and
// saved properties on the settings page, and its stored key with the way its text is shown and read back.
// The form's reads, writes and saves are loops over this table, so a new setting is one row here (and its
// member in the form record).

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "settings/app_settings.h"
#include "ui/quick_action_placement.h"
#include "ui/settings_page.h"

namespace rararodar {

struct GeneralSettingsForm {
  std::string theme;
  std::string max_history;
  std::string auto_paste_mode;
  std::string main_hotkey;
  std::string history_hotkey;
  std::string snippet_hotkey;
  std::string palette_hotkey;
  bool advanced_mode = false;
  bool compact_mode = false;
  bool auto_start = false;
  bool widget_enabled = false;
  bool widget_for_text = false;
  bool widget_for_image = false;
  bool widget_for_files = false;
  std::string widget_width;
  std::string widget_height;
  std::string widget_duration;
  std::string window_width;
  std::string window_height;
  bool operator==(const GeneralSettingsForm&) const = default;
};

// A field the save refuses: the status line names the field and its range, or, when the message is empty,
// the save gives its general refusal.
struct FieldRefusal {
  std::string message;
};

// A field's value as the save stores it; none keeps the stored value.
template <typename Stored>
using FieldRead = std::expected<std::optional<Stored>, FieldRefusal>;

// The ways a form text stands for a stored value.
namespace setting_text {

// Stored as typed, trimmed: the hotkeys.
struct Trimmed {
  SettingsField<std::string> stored;
  std::string show(const std::string& value) const { return value; }
  [[nodiscard]] FieldRead<std::string> read(const std::string& edited, const std::string& saved) const;
};

struct Flag {
  SettingsField<bool> stored;
  bool show(bool value) const { return value; }
  [[nodiscard]] FieldRead<bool> read(bool edited, bool saved) const;
};

// "On" or "Off".
struct OnOff {
  SettingsField<bool> stored;
  std::string show(bool value) const { return value ? "On" : "Off"; }
  [[nodiscard]] FieldRead<bool> read(const std::string& edited, const std::string& saved) const;
};

struct Theme {
  SettingsField<ThemeMode> stored;
  std::string show(ThemeMode value) const { return theme_mode_text(value); }
  [[nodiscard]] FieldRead<ThemeMode> read(const std::string& edited, const std::string& saved) const;
};

// Any integer the form reads; the settings check bounds it.
struct Count {
  SettingsField<uint64_t> stored;
  std::string show(uint64_t value) const { return std::to_string(value); }
  [[nodiscard]] FieldRead<uint64_t> read(const std::string& edited, const std::string& saved) const;
};

// An integer from `low` to `high`; a refusal names the field by `label`.
struct Bounded {
  SettingsField<uint64_t> stored;
  std::string_view label;
  int64_t low, high;
  std::string show(uint64_t value) const { return std::to_string(value); }
  [[nodiscard]] FieldRead<uint64_t> read(const std::string& edited, const std::string& saved) const;
};

// Milliseconds shown as seconds. An untouched field keeps the stored milliseconds (the text may round
// them); an edited one takes `low` to `high` seconds.
struct Seconds {
  SettingsField<uint64_t> stored;
  std::string_view label;
  int64_t low, high;
  std::string show(uint64_t value) const;
  [[nodiscard]] FieldRead<uint64_t> read(const std::string& edited, const std::string& saved) const;
};

}  // namespace setting_text

template <typename Value, typename SetValue>
struct PageProperty {
  Value (SettingsPage::*get)() const;
  void (SettingsPage::*set)(SetValue);
};

template <typename Value, typename SetValue, typename Text>
struct GeneralSetting {
  Value GeneralSettingsForm::*form;
  Value SaveSettingsRequest::*request;
  PageProperty<Value, SetValue> edited;
  PageProperty<Value, SetValue> saved;
  Text text;
};

template <typename Value, typename SetValue, typename Text>
constexpr GeneralSetting<Value, SetValue, Text> general_setting(Value GeneralSettingsForm::*form,
                                                                Value SaveSettingsRequest::*request,
                                                                Value (SettingsPage::*get)() const,
                                                                void (SettingsPage::*set)(SetValue),
                                                                Value (SettingsPage::*get_saved)() const,
                                                                void (SettingsPage::*set_saved)(SetValue), Text text) {
  return {form, request, {get, set}, {get_saved, set_saved}, text};
}

// One row: the form record's and the request's member `name`, the page's `property` and its "saved_" twin.
#define RARARODAR_GENERAL_SETTING(name, property, ...)                                                   \
  general_setting(&GeneralSettingsForm::name, &SaveSettingsRequest::name, &SettingsPage::get_##property, \
                  &SettingsPage::set_##property, &SettingsPage::get_saved_##property,                    \
                  &SettingsPage::set_saved_##property, __VA_ARGS__)

// A save reads the rows in this order and shows the first refusal.
inline constexpr std::tuple kGeneralSettings{
    RARARODAR_GENERAL_SETTING(max_history, max_history_text,
                              setting_text::Count{settings_field_of(&AppSettings::max_history_items)}),
    RARARODAR_GENERAL_SETTING(auto_paste_mode, auto_paste_mode,
                              setting_text::OnOff{settings_field_of(&AppSettings::auto_paste_enabled)}),
    RARARODAR_GENERAL_SETTING(main_hotkey, hotkey_main_text,
                              setting_text::Trimmed{settings_field_of(&AppSettings::ui_hot_key)}),
    RARARODAR_GENERAL_SETTING(history_hotkey, hotkey_history_text,
                              setting_text::Trimmed{settings_field_of(&AppSettings::ui_hot_key2)}),
    RARARODAR_GENERAL_SETTING(snippet_hotkey, hotkey_snippets_text,
                              setting_text::Trimmed{settings_field_of(&AppSettings::snippet_hot_key)}),
    RARARODAR_GENERAL_SETTING(palette_hotkey, hotkey_command_palette_text,
                              setting_text::Trimmed{settings_field_of(&AppSettings::command_palette_hot_key)}),
    RARARODAR_GENERAL_SETTING(
        advanced_mode, advanced_mode_enabled,
        setting_text::Flag{settings_field_of(&AppSettings::advanced_macro_process_execution_enabled)}),
    RARARODAR_GENERAL_SETTING(compact_mode, compact_mode,
                              setting_text::Flag{settings_field_of(&AppSettings::enable_compact_mode)}),
    RARARODAR_GENERAL_SETTING(auto_start, auto_start_enabled,
                              setting_text::Flag{settings_field_of(&AppSettings::auto_start)}),
    RARARODAR_GENERAL_SETTING(widget_enabled, widget_enabled,
                              setting_text::Flag{settings_field_of(&AppSettings::enable_floating_widget)}),
    RARARODAR_GENERAL_SETTING(widget_for_text, widget_for_text,
                              setting_text::Flag{settings_field_of(&AppSettings::show_floating_widget_for_text)}),
    RARARODAR_GENERAL_SETTING(widget_for_image, widget_for_image,
                              setting_text::Flag{settings_field_of(&AppSettings::show_floating_widget_for_image)}),
    RARARODAR_GENERAL_SETTING(widget_for_files, widget_for_files,
                              setting_text::Flag{settings_field_of(&AppSettings::show_floating_widget_for_file_paths)}),
    RARARODAR_GENERAL_SETTING(widget_width, widget_width_text,
                              setting_text::Bounded{settings_field_of(&AppSettings::floating_widget_width),
                                                    "ウィジェットの幅", kQuickActionMinWidth, kQuickActionMaxWidth}),
    RARARODAR_GENERAL_SETTING(
        widget_height, widget_height_text,
        setting_text::Bounded{settings_field_of(&AppSettings::floating_widget_height), "ウィジェットの高さ",
                              kQuickActionMinHeight, kQuickActionMaxHeight}),
    RARARODAR_GENERAL_SETTING(
        window_width, window_width_text,
        setting_text::Bounded{settings_field_of(&AppSettings::window_width), "ウィンドウの幅", 640, 3840}),
    RARARODAR_GENERAL_SETTING(
        window_height, window_height_text,
        setting_text::Bounded{settings_field_of(&AppSettings::window_height), "ウィンドウの高さ", 600, 2160}),
    RARARODAR_GENERAL_SETTING(
        widget_duration, widget_duration_text,
        setting_text::Seconds{settings_field_of(&AppSettings::floating_widget_display_duration_ms), "表示時間 (秒)", 1,
                              30}),
    RARARODAR_GENERAL_SETTING(theme, theme_name, setting_text::Theme{settings_field_of(&AppSettings::theme_mode)}),
};

#undef RARARODAR_GENERAL_SETTING

template <typename Visit>
constexpr void for_each_general_setting(Visit&& visit) {
  std::apply([&](const auto&... setting) { (visit(setting), ...); }, kGeneralSettings);
}

inline constexpr size_t kGeneralSettingCount = std::tuple_size_v<decltype(kGeneralSettings)>;

static_assert(std::apply([](const auto&... setting) { return (!setting.text.stored.key.empty() && ...); },
                         kGeneralSettings),
              "every general setting is stored under a key");

}  // namespace rararodar
