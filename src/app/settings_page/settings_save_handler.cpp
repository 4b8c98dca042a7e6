#include "app/settings_page/settings_save_handler.h"

#include "app/settings_form/settings_form_values.h"

#include "app/settings_form/general_settings_form.h"

#include <algorithm>
#include <expected>
#include <utility>
#include "common/text_trim.h"
#include "runtime/ui_thread_dispatch.h"
#include "settings/hotkey_conflicts.h"
#include "settings/protected_settings.h"
#include "settings/settings_reader.h"
#include "settings/settings_update.h"
#include "settings/settings_value_text.h"
#include "ui/quick_action_placement.h"

namespace rararodar {

namespace {

std::optional<int64_t> in_range(std::string_view text, int64_t low, int64_t high) {
  auto value = parse_form_integer(text);
  if (!value || *value < low || *value > high) return std::nullopt;
  return value;
}

std::string trimmed(std::string_view text) { return std::string(trim_unicode_whitespace(text)); }

// What the form asks for, before the stored record is read.
struct FormValues {
  std::string theme;
  uint64_t max_history = 0;
  bool auto_paste = false;
  uint64_t widget_width = 0, widget_height = 0;
  std::optional<uint64_t> widget_duration_ms;  // none: keep the stored value (the field was not edited)
  uint64_t window_width = 0, window_height = 0;
};

// A field that is not acceptable: the status line, naming the field and its range where it has one.
using FormRefusal = std::string;

std::string range_refusal(std::string_view field, int64_t low, int64_t high) {
  return "保存できません。" + std::string(field) + "は" + std::to_string(low) + "から" + std::to_string(high) +
         "の範囲で入力してください。";
}

std::expected<uint64_t, FormRefusal> sized(std::string_view text, std::string_view field, int64_t low, int64_t high) {
  auto value = in_range(text, low, high);
  if (!value) return std::unexpected(range_refusal(field, low, high));
  return static_cast<uint64_t>(*value);
}

std::expected<FormValues, FormRefusal> read_form(const SaveSettingsRequest& r, const std::string& saved_duration_text) {
  FormValues v;
  auto history = parse_form_integer(r.max_history);
  const std::string auto_paste = trimmed(r.auto_paste_mode);
  if (!history || (auto_paste != "On" && auto_paste != "Off")) return std::unexpected(std::string(kSettingsNotSavedText));
  v.theme = trimmed(r.theme);
  v.max_history = static_cast<uint64_t>(*history);
  v.auto_paste = auto_paste == "On";
  const std::pair<uint64_t*, std::expected<uint64_t, FormRefusal>> sizes[] = {
      {&v.widget_width, sized(r.widget_width, "ウィジェットの幅", kQuickActionMinWidth, kQuickActionMaxWidth)},
      {&v.widget_height, sized(r.widget_height, "ウィジェットの高さ", kQuickActionMinHeight, kQuickActionMaxHeight)},
      {&v.window_width, sized(r.window_width, "ウィンドウの幅", 640, 3840)},
      {&v.window_height, sized(r.window_height, "ウィンドウの高さ", 600, 2160)},
  };
  for (const auto& [target, value] : sizes) {
    if (!value) return std::unexpected(value.error());
    *target = *value;
  }
  // An untouched field saves the stored milliseconds back; an edited one takes 1 to 30 seconds.
  if (r.widget_duration != saved_duration_text) {
    auto duration = parse_duration_seconds(r.widget_duration);
    if (!duration || *duration < 1000 || *duration > 30000) return std::unexpected(range_refusal("表示時間 (秒)", 1, 30));
    v.widget_duration_ms = *duration;
  }
  return v;
}

struct StoredResult {
  AppSettings settings;
  bool read_back = true;
};

void write_hotkey_errors(SettingsPage& w, const HotkeyFieldMessages& messages) {
  w.set_hotkey_main_error(messages[0].value_or(""));
  w.set_hotkey_history_error(messages[1].value_or(""));
  w.set_hotkey_snippets_error(messages[2].value_or(""));
  w.set_hotkey_command_palette_error(messages[3].value_or(""));
}

// The saved copies and the form fields from the stored record.
void refresh_form(SettingsPage& w, const SettingsPageServices& services, const AppSettings& s,
                  const SettingsSaveServices& save) {
  const std::string theme = theme_mode_text(s.theme_mode);
  const bool size_changed = w.get_saved_window_width_text() != std::to_string(s.window_width) ||
                            w.get_saved_window_height_text() != std::to_string(s.window_height);
  std::string theme_in_force = theme;
  if (auto cell = save.runtime.theme->try_lock_tolerant()) theme_in_force = theme_mode_text(**cell);
  w.set_font_family_input(s.ui_font_family);
  auto token = lifecycle_gate_enter(save.gate);
  restart_named_ui_timer(
      kSettingsThemeTimer, std::chrono::milliseconds(0),
      [apply_look = services.apply_look, theme_in_force, font = s.ui_font_family, token = std::move(token)]() mutable {
        if (apply_look) apply_look(theme_in_force, font);
        if (token) token->release();
      });
  const GeneralSettingsForm stored = stored_settings_form(s);
  write_saved_settings_form(w, stored);
  GeneralPreferences general{theme, s.ui_hot_key, s.max_history_items, s.auto_paste_enabled};
  if (services.show_summary) services.show_summary(general_preferences_summary(general));
  write_settings_form(w, stored);
  if (size_changed && save.place_main_window) {
    save.place_main_window(static_cast<double>(s.window_width), static_cast<double>(s.window_height));
  }
}
}  // namespace

void handle_save_settings_requested(SettingsPage& page, const SettingsPageServices& services,
                                    const SaveSettingsRequest& request, const SettingsSaveServices& save) {
  auto token = lifecycle_gate_enter(save.gate);
  if (!token) return;
  if (std::this_thread::get_id() != save.ui_thread || !page.alive() || !save.main_window) return;
  auto show_status = [&](std::string_view text) {
    if (services.show_status) services.show_status(text);
  };

  const HotkeyFields hotkeys = {request.main_hotkey, request.history_hotkey, request.snippet_hotkey,
                                request.palette_hotkey};
  const auto messages = validate_hotkey_conflicts(hotkeys);
  write_hotkey_errors(page, messages);
  if (std::ranges::any_of(messages, [](const auto& m) { return m.has_value(); })) {
    show_status(kHotkeyFieldsNotSavedText);
    return;
  }
  auto fail = [&] { show_status(kSettingsNotSavedText); };
  const auto form = read_form(request, page.get_saved_widget_duration_text());
  if (!form) return show_status(form.error());
  if (!save.settings || !save.sealer) return fail();

  std::optional<StoredResult> stored;
  {
    auto store = save.settings->lock();
    auto current = parse_and_validate_settings(store->document);
    if (!current) return fail();
    AppSettings updated = *current;
    updated.temp_directory_path = trimmed(page.get_temp_directory_text());
    auto temp_size = parse_form_integer(page.get_temp_size_limit_text());
    auto memory_size = parse_form_integer(page.get_memory_size_limit_text());
    if (!temp_size || !memory_size) return fail();
    updated.max_total_temp_size_bytes = static_cast<uint64_t>(*temp_size);
    updated.clipboard_max_memory_size_threshold_in_bytes = static_cast<uint64_t>(*memory_size);
    const auto theme = parse_theme_mode(form->theme);
    if (!theme) return fail();
    updated.theme_mode = *theme;
    updated.ui_font_family = trimmed(request.font_family);
    updated.auto_paste_enabled = form->auto_paste;
    updated.max_history_items = form->max_history;
    updated.ui_hot_key = trimmed(request.main_hotkey);
    updated.ui_hot_key2 = trimmed(request.history_hotkey);
    updated.snippet_hot_key = trimmed(request.snippet_hotkey);
    updated.command_palette_hot_key = trimmed(request.palette_hotkey);
    const bool was_advanced = updated.advanced_macro_process_execution_enabled;
    updated.advanced_macro_process_execution_enabled = request.advanced_mode;
    updated.enable_compact_mode = request.compact_mode;
    updated.window_width = form->window_width;
    updated.window_height = form->window_height;
    updated.auto_start = request.auto_start;
    updated.enable_floating_widget = request.widget_enabled;
    updated.show_floating_widget_for_text = request.widget_for_text;
    updated.show_floating_widget_for_image = request.widget_for_image;
    updated.show_floating_widget_for_file_paths = request.widget_for_files;
    updated.floating_widget_width = form->widget_width;
    updated.floating_widget_height = form->widget_height;
    if (form->widget_duration_ms) updated.floating_widget_display_duration_ms = *form->widget_duration_ms;

    SecretSettingUpdates secrets = {SecretSettingUpdate::keep(), SecretSettingUpdate::keep(),
                                    SecretSettingUpdate::keep(), SecretSettingUpdate::keep(),
                                    SecretSettingUpdate::keep()};
    // The macro runtime runs advanced macros under the identity of the consent the file keeps.
    std::optional<ConsentIdentity> identity;
    if (request.advanced_mode && !was_advanced) {
      auto consent = new_global_macro_consent();
      if (!consent) return fail();
      identity = check_global_consent_value(consent->view());
      if (!identity) identity = read_global_macro_consent(store->document, *save.sealer);
      secrets[4] = SecretSettingUpdate::set(std::move(*consent));
    } else if (request.advanced_mode) {
      identity = read_global_macro_consent(store->document, *save.sealer);
      if (!identity) return fail();
    } else {
      secrets[4] = SecretSettingUpdate::clear();
    }
    const auto components = general_settings_components(save.runtime, save.temp_cache, identity);
    auto saved = save_settings_with_secrets(*store, updated, secrets, *save.sealer, components);
    if (!saved) return fail();
    // The file now holds `updated`: when it cannot be read back, the form follows what was written.
    auto read_back = parse_and_validate_settings(store->document);
    stored = read_back ? StoredResult{*read_back, true} : StoredResult{updated, false};
    if (save.runtime.repair_autostart) save.runtime.repair_autostart(stored->settings.auto_start);
  }
  refresh_form(page, services, stored->settings, save);
  show_status(stored->read_back ? kSettingsSavedText : kSettingsSavedReadBackWarning);
}

void save_general_settings(MainWindow& window, const SaveSettingsRequest& request, const SettingsSaveServices& save) {
  SettingsPage page = window.settings_page();
  handle_save_settings_requested(page, settings_page_services(window), request, save);
}

void install_save_settings_handler(MainWindow& window, const HandlerContext& context) {
  if (!context.settings_save) return;
  window.settings_page().on_save_settings_requested([page = window.settings_page(),
                                                     services = settings_page_services(window),
                                                     save = context.settings_save](const SaveSettingsRequest& request) mutable {
    handle_save_settings_requested(page, services, request, *save);
  });
}

}  // namespace rararodar
