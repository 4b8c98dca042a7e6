#pragma once

#include "common/json.h"

#include <initializer_list>
#include <optional>
#include <string_view>

namespace rararodar {

// One JSON object of exactly the declared keys, each once, holding no nested value, nothing after it.
inline std::optional<nlohmann::json> read_flat_json_record(std::string_view bytes, size_t max_bytes,
                                                           std::initializer_list<std::string_view> keys) {
  JsonReadOptions options;
  options.max_bytes = max_bytes;
  options.max_depth = 1;
  options.refuse_duplicate_keys = true;
  auto value = read_json(bytes, options);
  if (!value || !value->is_object() || value->size() != keys.size() || !has_only_keys(*value, keys)) {
    return std::nullopt;
  }
  return std::move(*value);
}

}  // namespace rararodar
