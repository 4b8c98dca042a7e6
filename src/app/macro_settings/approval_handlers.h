#pragma once

#include "app/macro_settings/approval_list.h"
#include "common/named_mutex.h"
#include "settings/settings_file.h"
#include "ui/main_window.h"

#include <atomic>
#include <functional>
#include <string_view>

namespace rararodar {

struct HandlerContext;

// Asks the user before the advanced macro mode changes; gets the mode as it is saved now, returns OK.
using AdvancedModeConfirmer = std::function<bool(bool saved_enabled)>;

void refresh_approvals_handler(MainWindow& window, MacroApprovalAdmin& approvals);
void revoke_definition_approvals(MainWindow& window, MacroApprovalAdmin& approvals, std::string_view macro_id);
void revoke_all_approvals(MainWindow& window, MacroApprovalAdmin& approvals);
// Stops the program's own running and waiting macro requests first, then says so; approvals stay as stored.
void emergency_stop_macros(MainWindow& window, const std::function<void()>& stop_requests);

// After the user's OK, saves only "AdvancedMacroProcessExecutionEnabled" (the rest of the form keeps its
// unsaved edits), applies it and rebuilds the approvals list. Cancel changes nothing.
void toggle_advanced_mode(MainWindow& window, NamedMutex<SettingsStore>* settings, std::atomic<bool>* runtime_flag,
                          const AdvancedModeConfirmer& confirm, MacroApprovalAdmin* approvals);

void install_refresh_approvals_handler(MainWindow& window, const HandlerContext& context);
void install_revoke_definition_approvals_handler(MainWindow& window, const HandlerContext& context);
void install_revoke_all_approvals_handler(MainWindow& window, const HandlerContext& context);
void install_emergency_stop_handler(MainWindow& window, const HandlerContext& context);
void install_advanced_mode_toggle_handler(MainWindow& window, const HandlerContext& context);

}  // namespace rararodar
