#pragma once

// The general settings form as one record. The settings page holds it twice: the fields the page edits and
// the "saved_" copies of what was stored last. Saves are composed from a record here, and the form is put
// back to its saved twin here only.

#include <array>
#include <expected>
#include <string>

#include "app/settings_form/general_settings_fields.h"
#include "settings/app_settings.h"
#include "ui/settings_page.h"

namespace rararodar {

GeneralSettingsForm read_settings_form(const SettingsPage& page);
GeneralSettingsForm read_saved_settings_form(const SettingsPage& page);
void write_settings_form(SettingsPage& page, const GeneralSettingsForm& form);
void write_saved_settings_form(SettingsPage& page, const GeneralSettingsForm& form);

// The form as the stored settings fill it.
GeneralSettingsForm stored_settings_form(const AppSettings& settings);

// The save of a form record with the font the page asks for.
SaveSettingsRequest settings_save_request(const GeneralSettingsForm& form, std::string font_family);
// The save of the form as the page holds it now, its fields read through the table.
SaveSettingsRequest read_settings_save_request(const SettingsPage& page);

// Unsaved edits of the form give way to the saved values.
void reset_settings_form_to_saved(SettingsPage& page);

// What a save of the form stores: each setting's value in `values`, where `read` marks it; the others keep
// what is stored.
struct GeneralSettingsEdits {
  AppSettings values;
  std::array<bool, kGeneralSettingCount> read{};
};

// The request's fields as the save stores them, beside the saved form; the first field refused in the
// table's order stops the read.
[[nodiscard]] std::expected<GeneralSettingsEdits, FieldRefusal> read_settings_edits(const SaveSettingsRequest& request,
                                                                      const GeneralSettingsForm& saved);

void apply_settings_edits(const GeneralSettingsEdits& edits, AppSettings& settings);

}  // namespace rararodar
