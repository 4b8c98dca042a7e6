#include "store/history_json_parser.h"

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace rararodar {
namespace {

constexpr size_t kHistoryJsonMaxBytes = 67'108'864;

bool is_json_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The byte ranges of the elements of a top-level array, found by tracking strings and nesting only; none
// when the text is not shaped like one array. An element ends only at a ',' or the closing ']' at depth 0,
// so every range the full parser accepts makes the whole text an array the full parser accepts.
std::optional<std::vector<std::string_view>> split_top_level_array(std::string_view text) {
  size_t pos = 0;
  auto skip_whitespace = [&] {
    while (pos < text.size() && is_json_whitespace(text[pos])) ++pos;
  };
  skip_whitespace();
  if (pos >= text.size() || text[pos] != '[') return std::nullopt;
  ++pos;
  std::vector<std::string_view> elements;
  skip_whitespace();
  if (pos < text.size() && text[pos] == ']') {
    ++pos;
    skip_whitespace();
    return pos == text.size() ? std::optional(elements) : std::nullopt;
  }
  while (pos < text.size()) {
    const size_t start = pos;
    size_t depth = 0;
    bool in_string = false;
    for (; pos < text.size(); ++pos) {
      char c = text[pos];
      if (in_string) {
        if (c == '\\') ++pos;
        else if (c == '"') in_string = false;
        continue;
      }
      if (c == '"') in_string = true;
      else if (c == '[' || c == '{') ++depth;
      else if (c == ']' || c == '}') {
        if (depth == 0) break;
        --depth;
      } else if (c == ',' && depth == 0) break;
    }
    if (pos >= text.size() || in_string) return std::nullopt;
    // A '}' at depth 0 closes nothing that is open: not an array.
    if (text[pos] == '}') return std::nullopt;
    elements.push_back(text.substr(start, pos - start));
    if (text[pos] == ']') {
      ++pos;
      skip_whitespace();
      return pos == text.size() ? std::optional(elements) : std::nullopt;
    }
    ++pos;  // the comma
  }
  return std::nullopt;
}

}  // namespace

JsonReadOptions history_json_read_options() {
  JsonReadOptions options;
  options.max_bytes = kHistoryJsonMaxBytes;
  options.max_depth = 127;
  options.refuse_duplicate_keys = false;
  return options;
}

std::expected<nlohmann::json, JsonReadError> parse_history_json_serially(std::string_view bytes) {
  return read_json(bytes, history_json_read_options());
}

std::optional<nlohmann::json> parse_history_array_in_parallel(std::string_view bytes, size_t threads,
                                                              size_t max_elements) {
  const JsonReadOptions options = history_json_read_options();
  if (threads == 0 || bytes.size() > options.max_bytes || bytes.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  auto elements = split_top_level_array(bytes);
  if (!elements || elements->size() > max_elements) return std::nullopt;
  JsonReadOptions element_options = options;
  element_options.max_depth = options.max_depth - 1;  // the array itself is one level
  nlohmann::json::array_t values(elements->size());
  std::vector<char> failed(threads, 0);
  auto parse_share = [&](size_t share) {
    for (size_t index = share; index < elements->size(); index += threads) {
      auto value = read_json((*elements)[index], element_options);
      if (!value) {
        failed[share] = 1;
        return;
      }
      values[index] = std::move(*value);
    }
  };
  {
    std::vector<std::jthread> workers;
    for (size_t share = 1; share < threads; ++share) workers.emplace_back(parse_share, share);
    parse_share(0);
  }
  if (std::find(failed.begin(), failed.end(), 1) != failed.end()) return std::nullopt;
  return nlohmann::json(std::move(values));
}

}  // namespace rararodar
