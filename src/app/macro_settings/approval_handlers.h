#pragma once

#include "app/macro_settings/approval_list.h"
#include "app/macro_settings/policy_handlers.h"
#include "app/window/runtime_components.h"
#include "common/named_mutex.h"
#include "platform/secret_sealing.h"
#include "settings/settings_file.h"
#include "ui/macro_page.h"
#include "ui/main_window.h"

#include <functional>
#include <memory>
#include <string_view>

namespace rararodar {

// Asks the user before the advanced macro mode changes; gets the mode as it is saved now and calls `answer`
// with OK once the user has answered, later, from the event loop: no question waits inside a handler.
using AdvancedModeConfirmer = std::function<void(bool saved_enabled, std::function<void(bool ok)> answer)>;

void refresh_approvals_handler(MacroPage& page, MacroApprovalAdmin& approvals);
void revoke_definition_approvals(MacroPage& page, MacroApprovalAdmin& approvals, std::string_view macro_id);
void revoke_all_approvals(MacroPage& page, MacroApprovalAdmin& approvals);
// Stops the program's own running and waiting macro requests first, then says so; approvals stay as stored.
void emergency_stop_macros(MacroPage& page, const std::function<void()>& stop_requests);

// Where the advanced mode is saved and what it moves: the settings file with its sealed fields, and the
// running program's macro safety state.
struct AdvancedModeSave {
  NamedMutex<SettingsStore>* settings = nullptr;
  const SecretProtector* sealer = nullptr;
  const LiveSettingsTargets* live = nullptr;
};

// After the user's OK, saves only "AdvancedMacroProcessExecutionEnabled" (the rest of the form keeps its
// unsaved edits) together with the consent it stands for: turning it on stores a new global consent, off
// clears it. The macro runtime follows in the same save, then the approvals list is rebuilt. Cancel
// changes nothing.
// `form` is the settings page, which holds the switch and its saved twin; `services` writes its status line.
// What `save` and `approvals` point to must live until the answer; `keep` holds it for the answer.
void toggle_advanced_mode(SettingsPage form, MacroPage page, const MacroPolicyServices& services,
                          const AdvancedModeSave& save, const AdvancedModeConfirmer& confirm,
                          MacroApprovalAdmin* approvals, std::shared_ptr<const void> keep = nullptr);

// What the advanced-mode switch saves into and moves, who confirms it, and the approvals list it rebuilds.
struct AdvancedModeParts {
  std::shared_ptr<NamedMutex<SettingsStore>> settings;
  std::shared_ptr<const SecretProtector> sealer;
  std::shared_ptr<const LiveSettingsTargets> live;  // none: every save of the switch is refused
  AdvancedModeConfirmer confirm;                  // none: the switch stays unbound
  std::shared_ptr<MacroApprovalAdmin> approvals;  // none: no list to rebuild
};

// None of `approvals` or `stop_requests` leaves its buttons unbound.
void install_refresh_approvals_handler(MainWindow& window, std::shared_ptr<MacroApprovalAdmin> approvals);
void install_revoke_definition_approvals_handler(MainWindow& window, std::shared_ptr<MacroApprovalAdmin> approvals);
void install_revoke_all_approvals_handler(MainWindow& window, std::shared_ptr<MacroApprovalAdmin> approvals);
void install_emergency_stop_handler(MainWindow& window, std::function<void()> stop_requests);
void install_advanced_mode_toggle_handler(MainWindow& window, AdvancedModeParts parts);

}  // namespace rararodar
