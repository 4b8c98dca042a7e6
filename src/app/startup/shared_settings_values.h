#pragma once

// The few settings values that live on as shared runtime values after start.

#include <cstdint>
#include <limits>
#include <string_view>

namespace rararodar {

inline constexpr uint64_t kNoHistoryLimit = std::numeric_limits<uint64_t>::max();
inline constexpr uint64_t kDefaultHistoryLimit = 100;

// Decimal with one optional leading "+"; 0 means no limit. Empty text, a lone "+", anything else that is
// not a number, or a number beyond 64 bits gives the default 100.
uint64_t history_limit_from_text(std::string_view text);

// 2 for "Dark", 1 for "Light", 0 (follow the system) for anything else.
uint8_t theme_mode_code(std::string_view text);

}  // namespace rararodar
