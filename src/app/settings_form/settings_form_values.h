#pragma once

// Texts of the settings form and the values they stand for.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rararodar {

// Trimmed of Unicode white space; one optional "+" or "-", then decimal digits that fit 64 signed bits.
std::optional<int64_t> parse_form_integer(std::string_view text);

// The floating widget's display time in seconds, exact to the millisecond: 5000 gives "5", 1500 "1.5",
// 999 "0.999".
std::string duration_seconds_text(uint64_t milliseconds);

// Seconds with at most three decimals back to milliseconds; nothing for other text.
std::optional<uint64_t> parse_duration_seconds(std::string_view text);

}  // namespace rararodar
