#pragma once

#include "common/json_record.h"

#include <optional>
#include <string_view>

namespace rararodar {

// One JSON object holding no nested value, nothing after it, read through the record's field table: every
// declared key once, no other key, and never the array form.
template <typename Record, typename MapFields>
std::optional<Record> read_flat_record(std::string_view bytes, std::string_view name, MapFields map_fields) {
  JsonRecordReader reader(bytes, 1);
  auto record = read_mapped_record<Record>(reader, name, [&](JsonRecordMap& map, Record& fields) {
    map_fields(map, fields);
    map.object_form_only();
  });
  if (!record || !reader.finish()) return std::nullopt;
  return std::move(*record);
}

}  // namespace rararodar
