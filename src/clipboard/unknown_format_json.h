#pragma once

// The stored JSON form of UnknownFormatSummary, and the one-line description shown for a stored one.

#include "clipboard/clipboard_data.h"

#include <nlohmann/json.hpp>

#include <expected>
#include <string>

namespace rararodar {

// {"bytes": Base64 or null, "estimated_bytes": n or null, "format_id": n, "name": text or null}
nlohmann::json unknown_format_to_json(const UnknownFormatSummary& summary);

// Reads an object (keys in any order, unknown keys ignored) or a four-element array in field order. The
// error text follows the stored documents' reader ("missing field `format_id`", ...). Duplicate keys are
// refused by the JSON reader itself (JsonReadOptions::refuse_duplicate_keys) before a value gets here.
// Does not apply the ClipboardLimits rules.
[[nodiscard]] std::expected<UnknownFormatSummary, std::string> unknown_format_from_json(const nlohmann::json& value);

// "<name> (format <id>, <size> bytes)" for a stored unknown-format object, however damaged.
std::string describe_unknown_format(const nlohmann::json& value);

}  // namespace rararodar
