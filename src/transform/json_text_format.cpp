#include "transform/json_text_format.h"

#include "common/json.h"
#include "common/text_trim.h"

namespace rararodar {
namespace {

std::string_view trimmed_json_container(std::string_view text) {
  const std::string_view trimmed = trim_unicode_whitespace(text);
  if (trimmed.size() < 2) return {};
  const bool array = trimmed.front() == '[' && trimmed.back() == ']';
  const bool object = trimmed.front() == '{' && trimmed.back() == '}';
  return array || object ? trimmed : std::string_view{};
}

std::optional<nlohmann::json> parse_json_value(std::string_view text) {
  // Numbers out of double range are refused by the reader, so no value is ever written back as null.
  JsonReadOptions options;
  options.max_bytes = text.size();
  options.max_depth = kMaxJsonFormatDepth;
  options.refuse_duplicate_keys = false;
  auto value = read_json(text, options);
  if (!value) return std::nullopt;
  return std::move(*value);
}

}  // namespace

TextResult format_json_text(std::string_view text) {
  const std::string_view container = trimmed_json_container(text);
  if (container.empty()) return std::unexpected(std::string("invalid_json"));
  auto value = parse_json_value(container);
  if (!value) return std::unexpected(std::string("invalid_json"));
  return write_json_pretty(*value);
}

bool is_json_text(std::string_view text) {
  const std::string_view container = trimmed_json_container(text);
  return !container.empty() && parse_json_value(container).has_value();
}

std::optional<std::string> format_any_json_value(std::string_view text) {
  auto value = parse_json_value(text);
  if (!value) return std::nullopt;
  return write_json_pretty(*value);
}

}  // namespace rararodar
