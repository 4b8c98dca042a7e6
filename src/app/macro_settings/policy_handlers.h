#pragma once

#include "common/json.h"
#include "common/named_mutex.h"
#include "macro/network_policy/network_destination_policy.h"
#include "settings/settings_file.h"
#include "ui/macro_page.h"
#include "ui/main_window.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace rararodar {

// Replaces one top-level key of the settings and saves the file; false when the store is poisoned or
// absent, the document cannot be rendered or the save is refused.
[[nodiscard]] bool update_settings_file_locked(NamedMutex<SettingsStore>& settings, std::string_view key,
                                               const nlohmann::json& values);

// The editor's message for a destination the allow-list would not honour.
std::string_view network_policy_fault_text(NetworkPolicyFault fault);

// What the policy handlers and the advanced switch use of the window: the settings page's status line,
// which a save writes.
struct MacroPolicyServices {
  std::function<void(std::string_view)> set_settings_status;
};
MacroPolicyServices macro_policy_services(MainWindow window);

// The policy handlers. A deletion removes the entry the list showed at `index` when the dialog opened (found
// by its content), never whatever sits at that position now; nothing happens when it is gone.
void delete_command_policy(MacroPage& page, const MacroPolicyServices& services, NamedMutex<SettingsStore>* settings,
                           int index);
void delete_network_policy(MacroPage& page, const MacroPolicyServices& services, NamedMutex<SettingsStore>* settings,
                           int index);
// Replaces the shown entry at `index` (found by its content) or appends a new one; a pattern or methods that
// the allow-list would not honour are refused with a message in the editor, which stays open.
void save_network_policy(MacroPage& page, const MacroPolicyServices& services, NamedMutex<SettingsStore>* settings,
                         int index, const std::string& name, const std::string& url_pattern, const std::string& methods,
                         bool skip_confirmation);

// None of `settings` leaves the policy buttons unbound.
void install_delete_command_policy_handler(MainWindow& window, std::shared_ptr<NamedMutex<SettingsStore>> settings);
void install_delete_network_policy_handler(MainWindow& window, std::shared_ptr<NamedMutex<SettingsStore>> settings);
void install_save_network_policy_handler(MainWindow& window, std::shared_ptr<NamedMutex<SettingsStore>> settings);

}  // namespace rararodar
