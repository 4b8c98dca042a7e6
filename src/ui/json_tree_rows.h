#pragma once

#include "ui/row_records.h"

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

inline constexpr size_t kMaxJsonTreeRows = 512;
// Containers at this depth or deeper are listed but never opened.
inline constexpr int kJsonTreeExpandDepthLimit = 32;

using JsonCollapsedPaths = std::set<std::string, std::less<>>;

// The visible rows of the JSON tree of `text` ("root", "root-0", ... paths; object members in key byte
// order); nothing when the text is not one JSON value.
std::vector<JsonTreeRowData> build_json_tree_rows(std::string_view text, const JsonCollapsedPaths& collapsed);

}  // namespace rararodar
