#include "app/macro_settings/policy_lists.h"

#include "common/ascii.h"
#include "common/text_trim.h"
#include "settings/policy_fields.h"

namespace rararodar {
namespace {

const nlohmann::json& array_of(const nlohmann::json& root, std::string_view key) {
  static const nlohmann::json kEmpty = nlohmann::json::array();
  if (!root.is_object()) return kEmpty;
  auto it = root.find(std::string(key));
  return it != root.end() && it->is_array() ? *it : kEmpty;
}

std::optional<CommandPolicyRow> row_of(const nlohmann::json& element, const CommandPolicyRow*) {
  auto fields = command_policy_fields(element);
  if (!fields) return std::nullopt;
  return CommandPolicyRow{fields->name, fields->executable, fields->skip_confirmation};
}

std::optional<NetworkPolicyRow> row_of(const nlohmann::json& element, const NetworkPolicyRow*) {
  auto fields = network_policy_fields(element);
  if (!fields) return std::nullopt;
  return NetworkPolicyRow{fields->allowed_methods, fields->name, fields->url_pattern, fields->skip_confirmation};
}

template <typename Row>
std::vector<Row> rows_of(const nlohmann::json& root, std::string_view key) {
  std::vector<Row> rows;
  for (const auto& element : array_of(root, key)) {
    if (auto row = row_of(element, static_cast<const Row*>(nullptr))) rows.push_back(std::move(*row));
  }
  return rows;
}

}  // namespace

std::vector<CommandPolicyRow> command_policy_rows_of(const nlohmann::json& settings_root) {
  return rows_of<CommandPolicyRow>(settings_root, kCommandPoliciesKey);
}

std::vector<NetworkPolicyRow> network_policy_rows_of(const nlohmann::json& settings_root) {
  return rows_of<NetworkPolicyRow>(settings_root, kNetworkPoliciesKey);
}

void refresh_policy_lists(MacroPage& page, NamedMutex<SettingsStore>* settings) {
  if (settings == nullptr) return;
  auto guard = settings->try_lock_tolerant();
  if (!guard) return;
  const nlohmann::json& root = (*guard)->document.root;
  page.set_command_policy_rows(command_policy_rows_of(root));
  page.set_network_policy_rows(network_policy_rows_of(root));
}

std::vector<std::string> split_allowed_methods(std::string_view methods) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start <= methods.size()) {
    size_t comma = methods.find(',', start);
    if (comma == std::string_view::npos) comma = methods.size();
    std::string piece = ascii_uppercase(trim_unicode_whitespace(methods.substr(start, comma - start)));
    if (!piece.empty()) pieces.push_back(std::move(piece));
    start = comma + 1;
  }
  if (pieces.empty()) pieces.emplace_back("GET");
  return pieces;
}

nlohmann::json network_policy_object(const std::string& name, const std::string& url_pattern,
                                     const std::string& methods, bool skip_confirmation) {
  return nlohmann::json{{"AllowedMethods", split_allowed_methods(methods)},
                        {"HostPattern", ""},
                        {"Name", name},
                        {"SkipConfirmation", skip_confirmation},
                        {"UrlPattern", url_pattern}};
}

template <typename Row>
std::optional<size_t> stored_position_of(const nlohmann::json& array, int shown_index, const Row& shown) {
  if (!array.is_array()) return std::nullopt;
  std::optional<size_t> first_same;
  int position = 0;
  for (size_t i = 0; i < array.size(); ++i) {
    auto row = row_of(array[i], static_cast<const Row*>(nullptr));
    if (!row) continue;
    if (*row == shown) {
      if (position == shown_index) return i;
      if (!first_same) first_same = i;
    }
    ++position;
  }
  return first_same;
}

template std::optional<size_t> stored_position_of(const nlohmann::json&, int, const CommandPolicyRow&);
template std::optional<size_t> stored_position_of(const nlohmann::json&, int, const NetworkPolicyRow&);

}  // namespace rararodar
