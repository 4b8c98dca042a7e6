#include "app/settings_form/general_settings_form.h"

#include <utility>

namespace rararodar {

namespace {

// The page property of a row that a copy goes through: the edited field or its saved twin.
constexpr auto kEdited = [](const auto& setting) -> const auto& { return setting.edited; };
constexpr auto kSaved = [](const auto& setting) -> const auto& { return setting.saved; };

template <typename Property>
GeneralSettingsForm read_form(const SettingsPage& page, Property property) {
  GeneralSettingsForm form;
  for_each_general_setting([&](const auto& setting) { form.*setting.form = (page.*property(setting).get)(); });
  return form;
}

template <typename Property>
void write_form(SettingsPage& page, const GeneralSettingsForm& form, Property property) {
  for_each_general_setting([&](const auto& setting) { (page.*property(setting).set)(form.*setting.form); });
}

}  // namespace

GeneralSettingsForm read_settings_form(const SettingsPage& page) { return read_form(page, kEdited); }

GeneralSettingsForm read_saved_settings_form(const SettingsPage& page) { return read_form(page, kSaved); }

void write_settings_form(SettingsPage& page, const GeneralSettingsForm& form) { write_form(page, form, kEdited); }

void write_saved_settings_form(SettingsPage& page, const GeneralSettingsForm& form) { write_form(page, form, kSaved); }

GeneralSettingsForm stored_settings_form(const AppSettings& settings) {
  GeneralSettingsForm form;
  for_each_general_setting(
      [&](const auto& setting) { form.*setting.form = setting.text.show(settings.*setting.text.stored.member); });
  return form;
}

SaveSettingsRequest settings_save_request(const GeneralSettingsForm& form, std::string font_family) {
  SaveSettingsRequest request;
  for_each_general_setting([&](const auto& setting) { request.*setting.request = form.*setting.form; });
  request.font_family = std::move(font_family);
  return request;
}

SaveSettingsRequest read_settings_save_request(const SettingsPage& page) {
  return settings_save_request(read_settings_form(page), page.get_font_family_input());
}

void reset_settings_form_to_saved(SettingsPage& page) { write_settings_form(page, read_saved_settings_form(page)); }

std::expected<GeneralSettingsEdits, FieldRefusal> read_settings_edits(const SaveSettingsRequest& request,
                                                                      const GeneralSettingsForm& saved) {
  GeneralSettingsEdits edits;
  std::optional<FieldRefusal> refusal;
  size_t row = 0;
  for_each_general_setting([&](const auto& setting) {
    const size_t index = row++;
    if (refusal) return;
    auto value = setting.text.read(request.*setting.request, saved.*setting.form);
    if (!value) {
      refusal = std::move(value).error();
    } else if (*value) {
      edits.values.*setting.text.stored.member = std::move(**value);
      edits.read[index] = true;
    }
  });
  if (refusal) return std::unexpected(std::move(*refusal));
  return edits;
}

void apply_settings_edits(const GeneralSettingsEdits& edits, AppSettings& settings) {
  size_t row = 0;
  for_each_general_setting([&](const auto& setting) {
    const auto member = setting.text.stored.member;
    if (edits.read[row++]) settings.*member = edits.values.*member;
  });
}

}  // namespace rararodar
