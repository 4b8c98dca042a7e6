#include "store/history_json_parser.h"

#include <algorithm>
#include <optional>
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

// A \u escape's four hex digits at `at`, when there are four.
std::optional<unsigned> escaped_unit(std::string_view text, size_t at) {
  if (at + 4 > text.size()) return std::nullopt;
  unsigned unit = 0;
  for (char c : text.substr(at, 4)) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
    else return std::nullopt;
    unit = unit * 16 + digit;
  }
  return unit;
}

bool is_high_surrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The text with every escape of an unpaired surrogate made "\ufffd" (as long as what it replaces, so byte
// offsets stay); none when there is none.
std::optional<std::string> with_lone_surrogates_replaced(std::string_view text) {
  std::optional<std::string> mended;
  bool in_string = false;
  for (size_t pos = 0; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (!in_string) {
      in_string = c == '"';
      continue;
    }
    if (c == '"') {
      in_string = false;
      continue;
    }
    if (c != '\\' || pos + 1 >= text.size()) continue;
    if (text[pos + 1] != 'u') {
      ++pos;
      continue;
    }
    const auto unit = escaped_unit(text, pos + 2);
    if (!unit) continue;  // not an escape the parser takes: it refuses the text
    if (is_high_surrogate(*unit) && text.substr(pos + 6, 2) == "\\u") {
      if (auto next = escaped_unit(text, pos + 8); next && is_low_surrogate(*next)) {
        pos += 11;
        continue;
      }
    }
    if (is_high_surrogate(*unit) || is_low_surrogate(*unit)) {
      if (!mended) mended.emplace(text);
      mended->replace(pos + 2, 4, "fffd");
    }
    pos += 5;
  }
  return mended;
}

// Another program may write a surrogate escape without its pair, which names no character: it is read as
// U+FFFD rather than refusing the whole document. Looked for only once the parser refused the text.
[[nodiscard]] std::expected<nlohmann::json, JsonReadError> read_history_value(std::string_view bytes, const JsonReadOptions& options) {
  auto value = read_json(bytes, options);
  if (value || value.error().kind != JsonReadErrorKind::Syntax ||
      value.error().message.find("surrogate") == std::string::npos) {
    return value;
  }
  auto mended = with_lone_surrogates_replaced(bytes);
  if (!mended) return value;
  return read_json(*mended, options);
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
  return read_history_value(bytes, history_json_read_options());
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
      auto value = read_history_value((*elements)[index], element_options);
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
