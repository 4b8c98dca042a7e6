#include "app/macro_settings/approval_handlers.h"

#include "app/window/handler_context.h"
#include "app/macro_settings/policy_handlers.h"
#include "app/settings_page/settings_save_handler.h"

#include <string>

namespace rararodar {
namespace {

constexpr std::string_view kAdvancedModeKey = "AdvancedMacroProcessExecutionEnabled";

// The list is rebuilt, and the outcome of the action stays on the state line instead of the list's summary.
void refresh_keeping_status(MainWindow& window, MacroApprovalAdmin& approvals) {
  std::string status = window.get_approvals_status_text();
  refresh_approvals(window, approvals);
  window.set_approvals_status_text(status);
}

}  // namespace

void refresh_approvals_handler(MainWindow& window, MacroApprovalAdmin& approvals) {
  refresh_approvals(window, approvals);
}

void revoke_definition_approvals(MainWindow& window, MacroApprovalAdmin& approvals, std::string_view macro_id) {
  bool revoked = approvals.revoke_definition(macro_id);
  window.set_approvals_status_text(std::string(revoked ? kDefinitionRevokedText : kDefinitionNotRevokedText));
  refresh_keeping_status(window, approvals);
}

void revoke_all_approvals(MainWindow& window, MacroApprovalAdmin& approvals) {
  bool revoked = approvals.revoke_all();
  window.set_approvals_status_text(std::string(revoked ? kAllRevokedText : kAllNotRevokedText));
  refresh_keeping_status(window, approvals);
}

void emergency_stop_macros(MainWindow& window, const std::function<void()>& stop_requests) {
  if (stop_requests) stop_requests();
  window.set_approvals_status_text(std::string(kEmergencyStopText));
}

void toggle_advanced_mode(MainWindow& window, NamedMutex<SettingsStore>* settings, std::atomic<bool>* runtime_flag,
                          const AdvancedModeConfirmer& confirm, MacroApprovalAdmin* approvals) {
  const bool saved = window.get_saved_advanced_mode_enabled();
  if (!confirm || !confirm(saved)) return;
  if (settings == nullptr || !update_settings_file_locked(*settings, kAdvancedModeKey, nlohmann::json(!saved))) {
    window.set_settings_status_text(std::string(kSettingsNotSavedText));
    return;
  }
  if (runtime_flag != nullptr) runtime_flag->store(!saved);
  window.set_advanced_mode_enabled(!saved);
  window.set_saved_advanced_mode_enabled(!saved);
  window.set_settings_status_text(std::string(kSettingsSavedText));
  if (approvals != nullptr) {
    (void)approvals->advanced_mode_changed(!saved);
    refresh_approvals(window, *approvals);
  }
}

void install_refresh_approvals_handler(MainWindow& window, const HandlerContext& context) {
  if (!context.macro_approvals) return;
  window.on_refresh_approvals_requested(
      [window, approvals = context.macro_approvals]() mutable { refresh_approvals_handler(window, *approvals); });
}

void install_revoke_definition_approvals_handler(MainWindow& window, const HandlerContext& context) {
  if (!context.macro_approvals) return;
  window.on_revoke_definition_approvals_requested(
      [window, approvals = context.macro_approvals](const std::string& id) mutable {
        revoke_definition_approvals(window, *approvals, id);
      });
}

void install_revoke_all_approvals_handler(MainWindow& window, const HandlerContext& context) {
  if (!context.macro_approvals) return;
  window.on_revoke_all_approvals_requested(
      [window, approvals = context.macro_approvals]() mutable { revoke_all_approvals(window, *approvals); });
}

void install_emergency_stop_handler(MainWindow& window, const HandlerContext& context) {
  if (!context.stop_macro_requests) return;
  window.on_emergency_stop_macros_requested(
      [window, stop = context.stop_macro_requests]() mutable { emergency_stop_macros(window, stop); });
}

void install_advanced_mode_toggle_handler(MainWindow& window, const HandlerContext& context) {
  if (!context.confirm_advanced_mode) return;
  window.on_advanced_mode_toggle_requested([window, settings = context.settings,
                                            flag = context.runtime.advanced_macro_execution,
                                            confirm = context.confirm_advanced_mode,
                                            approvals = context.macro_approvals]() mutable {
    toggle_advanced_mode(window, settings.get(), flag.get(), confirm, approvals.get());
  });
}

}  // namespace rararodar
