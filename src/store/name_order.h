#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "store/history_list_helpers.h"

namespace rararodar {

// Orders rows with `name` and `id` text fields by their lower-cased name (full Unicode mapping), then id,
// then their current position, each compared byte by byte, so the order is fully determined; descending
// reverses the whole sequence (rows with equal names then run in descending id order).
template <class Row>
void sort_by_lowered_name_then_id(std::vector<Row>& rows, bool descending) {
  if (rows.size() > 1) {
    struct Keyed {
      std::string lowered_name;
      std::size_t position;
      Row row;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) keyed.push_back({unicode_lower(rows[i].name), i, std::move(rows[i])});
    std::ranges::sort(keyed, [](const Keyed& a, const Keyed& b) {
      return std::tie(a.lowered_name, a.row.id, a.position) < std::tie(b.lowered_name, b.row.id, b.position);
    });
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = std::move(keyed[i].row);
  }
  if (descending) std::ranges::reverse(rows);
}

}  // namespace rararodar
