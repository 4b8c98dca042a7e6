#pragma once

#include "common/json.h"
#include "common/named_mutex.h"
#include "settings/settings_file.h"
#include "ui/macro_page.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

// The two policy lists of the macro settings: their rows, read from the settings document, and the
// edits the policy handlers make to the stored arrays.

inline constexpr std::string_view kCommandPoliciesKey = "ApprovedCommandPolicies";
inline constexpr std::string_view kNetworkPoliciesKey = "ApprovedNetworkPolicies";

// One row per object element of the key's array, in stored order; no rows when the key holds no array.
std::vector<CommandPolicyRow> command_policy_rows_of(const nlohmann::json& settings_root);
std::vector<NetworkPolicyRow> network_policy_rows_of(const nlohmann::json& settings_root);

// Rebuilds both lists from the store; a poisoned or absent store leaves them as they are.
void refresh_policy_lists(MacroPage& page, NamedMutex<SettingsStore>* settings);

// The methods field split at ",", trimmed, upper-cased, empty pieces dropped; "GET" when none is left.
std::vector<std::string> split_allowed_methods(std::string_view methods);

// The stored form of a destination saved from the editor: exactly these five keys.
nlohmann::json network_policy_object(const std::string& name, const std::string& url_pattern,
                                     const std::string& methods, bool skip_confirmation);

// Where in `array` the entry shown as `shown` at list position `shown_index` is stored now: that position
// when it still holds it, else the first element that reads as the same row, else nothing. Non-object
// elements are not list positions.
template <typename Row>
std::optional<size_t> stored_position_of(const nlohmann::json& array, int shown_index, const Row& shown);

}  // namespace rararodar
