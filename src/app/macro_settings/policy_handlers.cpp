#include "app/macro_settings/policy_handlers.h"

#include "app/macro_settings/policy_lists.h"
#include "app/settings_page/settings_save_handler.h"
#include "macro/network_policy/network_destination_policy.h"
#include "settings/settings_save.h"
#include "settings/settings_update.h"

#include <optional>

namespace rararodar {
namespace {

nlohmann::json stored_array(NamedMutex<SettingsStore>* settings, std::string_view key) {
  if (settings == nullptr) return nlohmann::json::array();
  auto guard = settings->try_lock_tolerant();
  if (!guard) return nlohmann::json::array();
  const nlohmann::json& root = (*guard)->document.root;
  auto it = root.is_object() ? root.find(std::string(key)) : root.end();
  return it != root.end() && it->is_array() ? *it : nlohmann::json::array();
}

template <typename Row>
std::optional<Row> shown_row(const std::vector<Row>& rows, int index) {
  if (index < 0 || static_cast<size_t>(index) >= rows.size()) return std::nullopt;
  return rows[static_cast<size_t>(index)];
}

template <typename Row>
void delete_policy(MacroPage& page, const MacroPolicyServices& services, NamedMutex<SettingsStore>* settings,
                   std::string_view key, int index, const std::vector<Row>& shown_rows) {
  auto shown = shown_row(shown_rows, index);
  if (!shown || settings == nullptr) return;
  nlohmann::json list = stored_array(settings, key);
  auto position = stored_position_of(list, index, *shown);
  if (!position) return;
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(*position));
  if (!update_settings_file_locked(*settings, key, list)) return;
  refresh_policy_lists(page, settings);
  services.set_settings_status(kSettingsSavedText);
}

}  // namespace

MacroPolicyServices macro_policy_services(MainWindow window) {
  return MacroPolicyServices{[window](std::string_view text) mutable { window.set_settings_status_text(text); }};
}

std::string_view network_policy_fault_text(NetworkPolicyFault fault) {
  switch (fault) {
    case NetworkPolicyFault::MissingPattern:
      return "表示名とURL パターンを入力してください。";
    case NetworkPolicyFault::SchemeNotAllowed:
      return "URL パターンは https:// で始めてください（http:// はループバックアドレスのみ）。";
    case NetworkPolicyFault::UserInfo:
      return "URL パターンに資格情報を含めないでください。";
    case NetworkPolicyFault::HostNotExplicit:
      return "URL パターンにはワイルドカードを含まないホスト名を指定してください。";
    case NetworkPolicyFault::PatternNotUrl:
      return "URL パターンに使用できない文字が含まれています。";
    case NetworkPolicyFault::MethodNotAllowed:
      return "許可メソッドは GET, HEAD, POST, PUT, PATCH, DELETE から指定してください。";
  }
  return "URL パターンに使用できない文字が含まれています。";
}

bool update_settings_file_locked(NamedMutex<SettingsStore>& settings, std::string_view key,
                                 const nlohmann::json& values) {
  auto guard = settings.try_lock_tolerant();
  if (!guard) return false;
  SettingsStore& store = **guard;
  auto rendered = set_settings_key_and_render(store.document, key, values);
  if (!rendered) return false;
  return save_settings_document(store, *rendered).has_value();
}

void delete_command_policy(MacroPage& page, const MacroPolicyServices& services, NamedMutex<SettingsStore>* settings,
                           int index) {
  delete_policy(page, services, settings, kCommandPoliciesKey, index, page.get_command_policy_rows());
}

void delete_network_policy(MacroPage& page, const MacroPolicyServices& services, NamedMutex<SettingsStore>* settings,
                           int index) {
  delete_policy(page, services, settings, kNetworkPoliciesKey, index, page.get_network_policy_rows());
}

void save_network_policy(MacroPage& page, const MacroPolicyServices& services, NamedMutex<SettingsStore>* settings,
                         int index, const std::string& name, const std::string& url_pattern, const std::string& methods,
                         bool skip_confirmation) {
  if (settings == nullptr) return;
  // Only a destination the macro fetch will honour is stored: the allow-list ignores any other entry.
  if (auto checked = check_network_policy_entry(url_pattern, split_allowed_methods(methods)); !checked) {
    page.set_network_policy_error(std::string(network_policy_fault_text(checked.error())));
    return;
  }
  nlohmann::json list = stored_array(settings, kNetworkPoliciesKey);
  nlohmann::json entry = network_policy_object(name, url_pattern, methods, skip_confirmation);
  std::optional<size_t> position;
  if (auto shown = shown_row(page.get_network_policy_rows(), index)) position = stored_position_of(list, index, *shown);
  if (position) {
    list[*position] = std::move(entry);
  } else {
    list.push_back(std::move(entry));
  }
  if (!update_settings_file_locked(*settings, kNetworkPoliciesKey, list)) return;
  refresh_policy_lists(page, settings);
  page.set_network_policy_editor_visible(false);
  services.set_settings_status(kSettingsSavedText);
}

void install_delete_command_policy_handler(MainWindow& window, std::shared_ptr<NamedMutex<SettingsStore>> settings) {
  if (!settings) return;
  window.macro_page().on_delete_command_policy_requested(
      [page = window.macro_page(), services = macro_policy_services(window), settings = std::move(settings)](
          int index) mutable { delete_command_policy(page, services, settings.get(), index); });
}

void install_delete_network_policy_handler(MainWindow& window, std::shared_ptr<NamedMutex<SettingsStore>> settings) {
  if (!settings) return;
  window.macro_page().on_delete_network_policy_requested(
      [page = window.macro_page(), services = macro_policy_services(window), settings = std::move(settings)](
          int index) mutable { delete_network_policy(page, services, settings.get(), index); });
}

void install_save_network_policy_handler(MainWindow& window, std::shared_ptr<NamedMutex<SettingsStore>> settings) {
  if (!settings) return;
  window.macro_page().on_save_network_policy_requested(
      [page = window.macro_page(), services = macro_policy_services(window), settings = std::move(settings)](
          int index, const std::string& name, const std::string& url_pattern, const std::string& methods,
          bool skip) mutable {
        save_network_policy(page, services, settings.get(), index, name, url_pattern, methods, skip);
      });
}

}  // namespace rararodar
