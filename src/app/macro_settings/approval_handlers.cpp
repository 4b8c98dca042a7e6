#include "app/macro_settings/approval_handlers.h"

#include "app/settings_page/settings_save_handler.h"
#include "settings/protected_settings.h"
#include "settings/settings_reader.h"
#include "settings/settings_transaction.h"

#include <array>
#include <optional>
#include <string>

namespace rararodar {
namespace {

// The list is rebuilt, and the outcome of the action stays on the state line instead of the list's summary.
void refresh_keeping_status(MacroPage& page, MacroApprovalAdmin& approvals) {
  std::string status = page.get_approvals_status_text();
  refresh_approvals(page, approvals);
  page.set_approvals_status_text(status);
}

// The switch and its consent in one save: on always stores a new consent (the user has just agreed to
// the warning), so a runtime epoch never outlives the consent that was given for it.
bool save_advanced_mode(const AdvancedModeSave& save, bool on) {
  if (save.settings == nullptr || save.sealer == nullptr || save.live == nullptr) return false;
  auto store = save.settings->try_lock_tolerant();
  if (!store) return false;
  auto current = parse_and_validate_settings((*store)->document);
  if (!current) return false;
  AppSettings updated = *current;
  updated.advanced_macro_process_execution_enabled = on;
  SecretSettingUpdates secrets = {SecretSettingUpdate::keep(), SecretSettingUpdate::keep(),
                                  SecretSettingUpdate::keep(), SecretSettingUpdate::keep(),
                                  SecretSettingUpdate::clear()};
  std::optional<ConsentIdentity> identity;
  if (on) {
    auto consent = new_global_macro_consent();
    if (!consent) return false;
    identity = check_global_consent_value(consent->view());
    if (!identity) return false;
    secrets[4] = SecretSettingUpdate::set(std::move(*consent));
  }
  const std::array<std::shared_ptr<RuntimeComponent>, 1> components = {macro_safety_component(*save.live, identity)};
  return save_settings_with_secrets(**store, updated, secrets, *save.sealer, components).has_value();
}

void change_advanced_mode(SettingsPage& form, MacroPage& page, const MacroPolicyServices& services,
                          const AdvancedModeSave& save, bool saved, MacroApprovalAdmin* approvals) {
  if (!save_advanced_mode(save, !saved)) {
    services.set_settings_status(kSettingsNotSavedText);
    return;
  }
  form.set_advanced_mode_enabled(!saved);
  form.set_saved_advanced_mode_enabled(!saved);
  services.set_settings_status(kSettingsSavedText);
  if (approvals == nullptr) return;
  refresh_approvals(page, *approvals);
}

}  // namespace

void refresh_approvals_handler(MacroPage& page, MacroApprovalAdmin& approvals) { refresh_approvals(page, approvals); }

void revoke_definition_approvals(MacroPage& page, MacroApprovalAdmin& approvals, std::string_view macro_id) {
  bool revoked = approvals.revoke_definition(macro_id);
  page.set_approvals_status_text(std::string(revoked ? kDefinitionRevokedText : kDefinitionNotRevokedText));
  refresh_keeping_status(page, approvals);
}

void revoke_all_approvals(MacroPage& page, MacroApprovalAdmin& approvals) {
  bool revoked = approvals.revoke_all();
  page.set_approvals_status_text(std::string(revoked ? kAllRevokedText : kAllNotRevokedText));
  refresh_keeping_status(page, approvals);
}

void emergency_stop_macros(MacroPage& page, const std::function<void()>& stop_requests) {
  if (stop_requests) stop_requests();
  page.set_approvals_status_text(std::string(kEmergencyStopText));
}

void toggle_advanced_mode(SettingsPage form, MacroPage page, const MacroPolicyServices& services,
                          const AdvancedModeSave& save, const AdvancedModeConfirmer& confirm,
                          MacroApprovalAdmin* approvals, std::shared_ptr<const void> keep) {
  if (!confirm) return;
  const bool saved = form.get_saved_advanced_mode_enabled();
  confirm(saved, [form, page, services, save, approvals, saved, keep = std::move(keep)](bool ok) mutable {
    // The mode may have changed while the question was up: the answer is to the question asked.
    if (ok && form.alive() && form.get_saved_advanced_mode_enabled() == saved) {
      change_advanced_mode(form, page, services, save, saved, approvals);
    }
  });
}

void install_refresh_approvals_handler(MainWindow& window, std::shared_ptr<MacroApprovalAdmin> approvals) {
  if (!approvals) return;
  window.macro_page().on_refresh_approvals_requested(
      [page = window.macro_page(), approvals = std::move(approvals)]() mutable {
        refresh_approvals_handler(page, *approvals);
      });
}

void install_revoke_definition_approvals_handler(MainWindow& window, std::shared_ptr<MacroApprovalAdmin> approvals) {
  if (!approvals) return;
  window.macro_page().on_revoke_definition_approvals_requested(
      [page = window.macro_page(), approvals = std::move(approvals)](const std::string& id) mutable {
        revoke_definition_approvals(page, *approvals, id);
      });
}

void install_revoke_all_approvals_handler(MainWindow& window, std::shared_ptr<MacroApprovalAdmin> approvals) {
  if (!approvals) return;
  window.macro_page().on_revoke_all_approvals_requested(
      [page = window.macro_page(), approvals = std::move(approvals)]() mutable {
        revoke_all_approvals(page, *approvals);
      });
}

void install_emergency_stop_handler(MainWindow& window, std::function<void()> stop_requests) {
  if (!stop_requests) return;
  window.macro_page().on_emergency_stop_macros_requested(
      [page = window.macro_page(), stop = std::move(stop_requests)]() mutable {
        emergency_stop_macros(page, stop);
      });
}

void install_advanced_mode_toggle_handler(MainWindow& window, AdvancedModeParts parts) {
  if (!parts.confirm) return;
  window.on_advanced_mode_toggle_requested([form = window.settings_page(), page = window.macro_page(),
                                            services = macro_policy_services(window),
                                            parts = std::make_shared<const AdvancedModeParts>(std::move(parts))]() mutable {
    toggle_advanced_mode(form, page, services, {parts->settings.get(), parts->sealer.get(), parts->live.get()},
                         parts->confirm, parts->approvals.get(), parts);
  });
}

}  // namespace rararodar
