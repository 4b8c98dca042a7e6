#include "app/settings_page/settings_save_handler.h"

#include "app/settings_form/settings_form_values.h"

#include "app/settings_form/general_settings_form.h"
#include "app/settings_page/hotkey_save_refusal.h"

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

namespace rararodar {

namespace {

std::string trimmed(std::string_view text) { return std::string(trim_unicode_whitespace(text)); }

struct StoredResult {
  AppSettings settings;
  bool read_back = true;
};

void write_hotkey_errors(SettingsPage& w, const HotkeyFieldMessages& messages) {
  auto message = [&messages](HotkeySlot slot) { return messages[slot_index(slot)].value_or(""); };
  w.set_hotkey_main_error(message(HotkeySlot::Main));
  w.set_hotkey_history_error(message(HotkeySlot::History));
  w.set_hotkey_snippets_error(message(HotkeySlot::Snippets));
  w.set_hotkey_command_palette_error(message(HotkeySlot::CommandPalette));
}

// The saved copies and the form fields from the stored record.
void refresh_form(SettingsPage& w, const SettingsPageServices& services, const AppSettings& s,
                  const SettingsSaveServices& save) {
  const std::string theme = theme_mode_text(s.theme_mode);
  const bool size_changed = w.get_saved_window_width_text() != std::to_string(s.window_width) ||
                            w.get_saved_window_height_text() != std::to_string(s.window_height);
  std::string theme_in_force = theme;
  if (auto cell = save.live->state.theme->try_lock_tolerant()) theme_in_force = theme_mode_text(**cell);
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
  if (size_changed && save.live->place_main_window) {
    save.live->place_main_window(static_cast<double>(s.window_width), static_cast<double>(s.window_height));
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
  const auto edits = read_settings_edits(request, read_saved_settings_form(page));
  if (!edits) return show_status(edits.error().message.empty() ? kSettingsNotSavedText : edits.error().message);
  if (!save.settings || !save.sealer || !save.live) return fail();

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
    updated.ui_font_family = trimmed(request.font_family);
    const bool was_advanced = updated.advanced_macro_process_execution_enabled;
    apply_settings_edits(*edits, updated);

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
    const auto components = general_settings_components(*save.live, identity);
    auto saved = save_settings_with_secrets(*store, updated, secrets, *save.sealer, components);
    if (!saved && saved.error().refusal.hotkey) {
      return show_status(hotkey_save_refusal_text(*saved.error().refusal.hotkey, *current, updated));
    }
    if (!saved) return fail();
    // The file now holds `updated`: when it cannot be read back, the form follows what was written.
    auto read_back = parse_and_validate_settings(store->document);
    stored = read_back ? StoredResult{*read_back, true} : StoredResult{updated, false};
    if (save.live->repair_autostart) save.live->repair_autostart(stored->settings.auto_start);
  }
  refresh_form(page, services, stored->settings, save);
  show_status(stored->read_back ? kSettingsSavedText : kSettingsSavedReadBackWarning);
}

void save_general_settings(MainWindow& window, const SaveSettingsRequest& request, const SettingsSaveServices& save) {
  SettingsPage page = window.settings_page();
  handle_save_settings_requested(page, settings_page_services(window), request, save);
}

void install_save_settings_handler(MainWindow& window, std::shared_ptr<const SettingsSaveServices> save) {
  if (!save) return;
  window.settings_page().on_save_settings_requested(
      [page = window.settings_page(), services = settings_page_services(window),
       save = std::move(save)](const SaveSettingsRequest& request) mutable {
    handle_save_settings_requested(page, services, request, *save);
  });
}

}  // namespace rararodar
