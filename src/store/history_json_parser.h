#pragma once

#include "common/json.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <expected>
#include <optional>
#include <string_view>

namespace rararodar {

// The stored-document rules: no byte-order mark, at most 127 nested containers, only white space after
// the value, a repeated key keeps its last value, at most 64 MiB.
JsonReadOptions history_json_read_options();

// The whole document in one pass. Both readers take an escaped surrogate without its pair ("\ud800") as
// U+FFFD.
[[nodiscard]] std::expected<nlohmann::json, JsonReadError> parse_history_json_serially(std::string_view bytes);

// A top-level array of at most `max_elements` elements, its elements parsed on `threads` threads. Takes
// exactly the arrays the serial reader takes and gives the same value; none for anything else, which the
// serial reader then reports.
std::optional<nlohmann::json> parse_history_array_in_parallel(std::string_view bytes, size_t threads,
                                                              size_t max_elements);

}  // namespace rararodar
