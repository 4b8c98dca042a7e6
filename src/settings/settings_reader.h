#pragma once

#include "settings/app_settings.h"
#include "settings/settings_error.h"
#include "settings/settings_file.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace rararodar {

// The whole record from a document: keys read in a fixed order (the first failure is reported), absent
// keys take their defaults, then the sign of "MaxHistoryItems" and validate_settings_fields.
[[nodiscard]] std::expected<AppSettings, SettingsError> parse_and_validate_settings(const SettingsDocument& document);

// Typed lookups in a root object: nothing when the key is absent, WrongType(key) for any other JSON form
// (null included). Integers must be JSON integers within the signed 64-bit range.
[[nodiscard]] std::expected<std::optional<std::string>, SettingsError> read_settings_string(const nlohmann::json& root,
                                                                              std::string_view key);
[[nodiscard]] std::expected<std::optional<int64_t>, SettingsError> read_settings_integer(const nlohmann::json& root,
                                                                           std::string_view key);
[[nodiscard]] std::expected<std::optional<bool>, SettingsError> read_settings_flag(const nlohmann::json& root,
                                                                     std::string_view key);

// The five keys whose values are sealed texts.
inline constexpr std::string_view kProtectedFieldKeys[] = {
    "GeminiApiKey", "OpenAIApiKey", "AnthropicApiKey", "OpenAIImageApiKey", "AdvancedMacroProcessGlobalConsent",
};

// The stored (still sealed) text of a protected key: nothing for absent, null or "", WrongType(key) for
// another JSON form, InvalidValue("SecretField") for a key outside the five.
[[nodiscard]] std::expected<std::optional<std::string>, SettingsError> read_protected_field_text(const SettingsDocument& document,
                                                                                   std::string_view key);

}  // namespace rararodar
