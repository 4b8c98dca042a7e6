#pragma once

#include "settings/app_settings.h"
#include "settings/settings_error.h"

#include <expected>
#include <string_view>

namespace rararodar {

// Success when `text` is valid UTF-8 of at most `max_bytes` bytes (counted before trimming), holds no
// control character (U+0000..U+001F, U+007F..U+009F) and, unless `allow_blank`, is not empty after
// trimming Unicode white space; else InvalidValue(name).
[[nodiscard]] std::expected<void, SettingsError> check_settings_text(std::string_view name, std::string_view text,
                                                       size_t max_bytes, bool allow_blank);

// The field checks of the record, in a fixed order; the first failing field or group is reported as
// InvalidValue ("UiFontFamily", ..., "WindowSize", "FloatingWidget", the four hotkey keys).
[[nodiscard]] std::expected<void, SettingsError> validate_settings_fields(const AppSettings& settings);

// "http://" or "https://" (lower case) and at least one more byte; no white space (ASCII or Unicode) and
// none of '#', '?', '@', '\'; a non-empty authority before the first '/'; the authority is a bracketed
// literal or a host, either optionally followed by ':' and a port.
bool is_valid_http_base_url(std::string_view text);

// One or more decimal digits (leading zeros allowed, no sign) with a value from 1 to 65535.
bool parse_port_number(std::string_view text);

}  // namespace rararodar
