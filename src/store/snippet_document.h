#pragma once

#include "store/smart_snippet.h"
#include "store/snippet_content_reader.h"
#include "store/snippet_store_error.h"

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

inline constexpr size_t kMaxSnippetFileBytes = 8'388'608;
inline constexpr size_t kMaxSnippets = 1000;

// The typed view of one snippet.
struct SnippetItem {
  std::string id;
  std::string title;
  std::string group;
  std::string created_at;
  std::string updated_at;
  std::string description;
  std::optional<std::string> text;
  SmartSnippetAnalysis analysis;
  std::string memo;
  SnippetContent content;
};

struct SnippetItemInvalid {
  size_t index;
};

[[nodiscard]] std::expected<SnippetItem, SnippetItemInvalid> read_snippet_item(const nlohmann::json& value, size_t index);
[[nodiscard]] std::expected<std::vector<SnippetItem>, SnippetReadError> read_snippet_document(std::string_view bytes);
// The bytes as generic JSON values under the same document rules.
[[nodiscard]] std::expected<std::vector<nlohmann::json>, SnippetReadError> parse_snippet_values(std::string_view bytes);

// Title, group and memo as the editor gives them; FieldInvalid when one breaks its rule.
[[nodiscard]] std::expected<void, SnippetStoreError> validate_snippet_item(std::string_view title, std::string_view group,
                                                             std::string_view memo);

// The snippet list's text filter: title, group, description, text and memo, ignoring letter case.
bool entry_matches_filter(const SnippetItem& item, std::string_view filter);

}  // namespace rararodar
