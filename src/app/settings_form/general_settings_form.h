#pragma once

// The general settings form as one record. The settings page holds it twice: the fields the page edits and
// the "saved_" copies of what was stored last. Saves are composed from a record here, and the form is put
// back to its saved twin here only.

#include <string>

#include "settings/app_settings.h"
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

GeneralSettingsForm read_settings_form(const SettingsPage& page);
GeneralSettingsForm read_saved_settings_form(const SettingsPage& page);
void write_settings_form(SettingsPage& page, const GeneralSettingsForm& form);
void write_saved_settings_form(SettingsPage& page, const GeneralSettingsForm& form);

// The form as the stored settings fill it.
GeneralSettingsForm stored_settings_form(const AppSettings& settings);

// The save of a form record with the font the page asks for.
SaveSettingsRequest settings_save_request(const GeneralSettingsForm& form, std::string font_family);

// Unsaved edits of the form give way to the saved values.
void reset_settings_form_to_saved(SettingsPage& page);

}  // namespace rararodar
