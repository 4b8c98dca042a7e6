#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "transform/ai_service.h"

namespace rararodar {

// Sorts an answer by its status and error document before any decoding: success hands the body on,
// otherwise a provider code (21 to 31). Error messages decide before the status, so a 200 that reports a
// missing model is an error.
[[nodiscard]] std::expected<void, NetworkErrorKind> classify_provider_answer(uint16_t status, std::string_view body);

// The first "reason" or "status" text of capitals and "_" found depth-first, a higher level winning over
// a deeper one.
std::optional<std::string> find_error_status_text(const nlohmann::json& value);

}  // namespace rararodar
