#pragma once

#include "store/history_document.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace rararodar {

// "OriginalClipboardData"."ImageFilePath" of one stored history item when it is a string.
std::optional<std::string_view> original_data_image_path(const nlohmann::json& item);

// The history list filter: the query trimmed and lower-cased (full Unicode mapping) is sought in the
// lower-cased transformation name, then in the lower-cased preview. An empty query matches everything.
bool history_entry_matches_search(const HistoryEntry& entry, std::string_view query);

// The query as the filter seeks it (trimmed, lower-cased), made once per search.
std::string history_search_needle(std::string_view query);
// Whether the lower-cased text contains `needle` (already lower-cased).
bool lowered_text_contains(std::string_view text, std::string_view needle);
// The filter with a needle made by history_search_needle.
bool history_entry_matches_needle(const HistoryEntry& entry, std::string_view needle);

// Full Unicode lower-case mapping of UTF-8 text.
std::string unicode_lower(std::string_view text);

}  // namespace rararodar
