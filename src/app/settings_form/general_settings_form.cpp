#include "app/settings_form/general_settings_form.h"

#include <utility>

#include "app/settings_form/settings_form_values.h"
#include "settings/settings_value_text.h"

namespace rararodar {

GeneralSettingsForm read_settings_form(const SettingsPage& w) {
  return {.theme = w.get_theme_name(),
          .max_history = w.get_max_history_text(),
          .auto_paste_mode = w.get_auto_paste_mode(),
          .main_hotkey = w.get_hotkey_main_text(),
          .history_hotkey = w.get_hotkey_history_text(),
          .snippet_hotkey = w.get_hotkey_snippets_text(),
          .palette_hotkey = w.get_hotkey_command_palette_text(),
          .advanced_mode = w.get_advanced_mode_enabled(),
          .compact_mode = w.get_compact_mode(),
          .auto_start = w.get_auto_start_enabled(),
          .widget_enabled = w.get_widget_enabled(),
          .widget_for_text = w.get_widget_for_text(),
          .widget_for_image = w.get_widget_for_image(),
          .widget_for_files = w.get_widget_for_files(),
          .widget_width = w.get_widget_width_text(),
          .widget_height = w.get_widget_height_text(),
          .widget_duration = w.get_widget_duration_text(),
          .window_width = w.get_window_width_text(),
          .window_height = w.get_window_height_text()};
}

GeneralSettingsForm read_saved_settings_form(const SettingsPage& w) {
  return {.theme = w.get_saved_theme_name(),
          .max_history = w.get_saved_max_history_text(),
          .auto_paste_mode = w.get_saved_auto_paste_mode(),
          .main_hotkey = w.get_saved_hotkey_main_text(),
          .history_hotkey = w.get_saved_hotkey_history_text(),
          .snippet_hotkey = w.get_saved_hotkey_snippets_text(),
          .palette_hotkey = w.get_saved_hotkey_command_palette_text(),
          .advanced_mode = w.get_saved_advanced_mode_enabled(),
          .compact_mode = w.get_saved_compact_mode(),
          .auto_start = w.get_saved_auto_start_enabled(),
          .widget_enabled = w.get_saved_widget_enabled(),
          .widget_for_text = w.get_saved_widget_for_text(),
          .widget_for_image = w.get_saved_widget_for_image(),
          .widget_for_files = w.get_saved_widget_for_files(),
          .widget_width = w.get_saved_widget_width_text(),
          .widget_height = w.get_saved_widget_height_text(),
          .widget_duration = w.get_saved_widget_duration_text(),
          .window_width = w.get_saved_window_width_text(),
          .window_height = w.get_saved_window_height_text()};
}

void write_settings_form(SettingsPage& w, const GeneralSettingsForm& f) {
  w.set_theme_name(f.theme);
  w.set_max_history_text(f.max_history);
  w.set_auto_paste_mode(f.auto_paste_mode);
  w.set_hotkey_main_text(f.main_hotkey);
  w.set_hotkey_history_text(f.history_hotkey);
  w.set_hotkey_snippets_text(f.snippet_hotkey);
  w.set_hotkey_command_palette_text(f.palette_hotkey);
  w.set_advanced_mode_enabled(f.advanced_mode);
  w.set_compact_mode(f.compact_mode);
  w.set_auto_start_enabled(f.auto_start);
  w.set_widget_enabled(f.widget_enabled);
  w.set_widget_for_text(f.widget_for_text);
  w.set_widget_for_image(f.widget_for_image);
  w.set_widget_for_files(f.widget_for_files);
  w.set_widget_width_text(f.widget_width);
  w.set_widget_height_text(f.widget_height);
  w.set_widget_duration_text(f.widget_duration);
  w.set_window_width_text(f.window_width);
  w.set_window_height_text(f.window_height);
}

void write_saved_settings_form(SettingsPage& w, const GeneralSettingsForm& f) {
  w.set_saved_theme_name(f.theme);
  w.set_saved_max_history_text(f.max_history);
  w.set_saved_auto_paste_mode(f.auto_paste_mode);
  w.set_saved_hotkey_main_text(f.main_hotkey);
  w.set_saved_hotkey_history_text(f.history_hotkey);
  w.set_saved_hotkey_snippets_text(f.snippet_hotkey);
  w.set_saved_hotkey_command_palette_text(f.palette_hotkey);
  w.set_saved_advanced_mode_enabled(f.advanced_mode);
  w.set_saved_compact_mode(f.compact_mode);
  w.set_saved_auto_start_enabled(f.auto_start);
  w.set_saved_widget_enabled(f.widget_enabled);
  w.set_saved_widget_for_text(f.widget_for_text);
  w.set_saved_widget_for_image(f.widget_for_image);
  w.set_saved_widget_for_files(f.widget_for_files);
  w.set_saved_widget_width_text(f.widget_width);
  w.set_saved_widget_height_text(f.widget_height);
  w.set_saved_widget_duration_text(f.widget_duration);
  w.set_saved_window_width_text(f.window_width);
  w.set_saved_window_height_text(f.window_height);
}

GeneralSettingsForm stored_settings_form(const AppSettings& s) {
  return {.theme = theme_mode_text(s.theme_mode),
          .max_history = std::to_string(s.max_history_items),
          .auto_paste_mode = s.auto_paste_enabled ? "On" : "Off",
          .main_hotkey = s.ui_hot_key,
          .history_hotkey = s.ui_hot_key2,
          .snippet_hotkey = s.snippet_hot_key,
          .palette_hotkey = s.command_palette_hot_key,
          .advanced_mode = s.advanced_macro_process_execution_enabled,
          .compact_mode = s.enable_compact_mode,
          .auto_start = s.auto_start,
          .widget_enabled = s.enable_floating_widget,
          .widget_for_text = s.show_floating_widget_for_text,
          .widget_for_image = s.show_floating_widget_for_image,
          .widget_for_files = s.show_floating_widget_for_file_paths,
          .widget_width = std::to_string(s.floating_widget_width),
          .widget_height = std::to_string(s.floating_widget_height),
          .widget_duration = duration_seconds_text(s.floating_widget_display_duration_ms),
          .window_width = std::to_string(s.window_width),
          .window_height = std::to_string(s.window_height)};
}

SaveSettingsRequest settings_save_request(const GeneralSettingsForm& f, std::string font_family) {
  SaveSettingsRequest r;
  r.theme = f.theme;
  r.max_history = f.max_history;
  r.auto_paste_mode = f.auto_paste_mode;
  r.main_hotkey = f.main_hotkey;
  r.history_hotkey = f.history_hotkey;
  r.snippet_hotkey = f.snippet_hotkey;
  r.palette_hotkey = f.palette_hotkey;
  r.advanced_mode = f.advanced_mode;
  r.compact_mode = f.compact_mode;
  r.auto_start = f.auto_start;
  r.widget_enabled = f.widget_enabled;
  r.widget_for_text = f.widget_for_text;
  r.widget_for_image = f.widget_for_image;
  r.widget_for_files = f.widget_for_files;
  r.widget_width = f.widget_width;
  r.widget_height = f.widget_height;
  r.widget_duration = f.widget_duration;
  r.window_width = f.window_width;
  r.window_height = f.window_height;
  r.font_family = std::move(font_family);
  return r;
}

void reset_settings_form_to_saved(SettingsPage& page) { write_settings_form(page, read_saved_settings_form(page)); }

}  // namespace rararodar
