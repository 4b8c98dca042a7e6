/*
 * Builds the key list at compile time from the rows of kAppSettingsFields, so keys and groups
 * always match the settings table.
 */
#include "settings/app_settings.h"

#include <array>

namespace rararodar {

namespace {

constexpr auto kKeys = std::apply(
    [](const auto&... field) { return std::array<SettingsKeyInfo, sizeof...(field)>{{{field.key, field.group}...}}; },
    kAppSettingsFields);

}  // namespace

AppSettings default_settings() { return AppSettings{}; }

std::span<const SettingsKeyInfo> app_settings_keys() { return kKeys; }

}  // namespace rararodar
