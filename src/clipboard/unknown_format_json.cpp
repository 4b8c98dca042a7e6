/*
 * Converts an UnknownFormatSummary to JSON and back, and words a one-line description of a stored
 * one. Reading accepts an object or a four-element array and hands both shapes to read_fields, so
 * the same rules and error texts apply to each, and the first failure is returned as text.
 * describe_unknown_format stays outside that path: it puts defaults in place of what it cannot use
 * instead of failing.
 */
#include "clipboard/unknown_format_json.h"

#include "clipboard/encoded_bytes.h"
#include "common/try.h"

#include <string_view>

namespace rararodar {
namespace {

using Result = std::expected<UnknownFormatSummary, std::string>;

constexpr std::string_view EXPECTED_STRUCT = "struct UnknownFormatSummary";

// Scalars carry their own text, so -1 gives integer `-1`, while arrays and objects give just their
// kind, which keeps a large stored value out of the message.
std::string json_type_text(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return "boolean `" + value.dump() + "`";
    case nlohmann::json::value_t::string:
      return "string " + value.dump();
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case nlohmann::json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case nlohmann::json::value_t::array:
      return "sequence";
    case nlohmann::json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

std::string invalid_type(const nlohmann::json& value, std::string_view expected) {
  return "invalid type: " + json_type_text(value) + ", expected " + std::string(expected);
}

[[nodiscard]] std::expected<std::uint32_t, std::string> read_format_id(const nlohmann::json& value) {
  if (value.is_number_unsigned() && value.get<std::uint64_t>() <= UINT32_MAX) {
    return static_cast<std::uint32_t>(value.get<std::uint64_t>());
  }
  // The parser stores non-negative integers as unsigned, so 4294967296 fails the range test above
  // and -1 fails the unsigned test. is_number_integer holds for both, so each is an "invalid
  // value"; 1.5 or a string is an "invalid type".
  if (value.is_number_integer()) return std::unexpected("invalid value: " + json_type_text(value) + ", expected u32");
  return std::unexpected(invalid_type(value, "u32"));
}

[[nodiscard]] std::expected<std::optional<std::string>, std::string> read_name(const nlohmann::json& value) {
  if (value.is_null()) return std::optional<std::string>{};
  if (value.is_string()) return std::optional<std::string>(value.get<std::string>());
  return std::unexpected(invalid_type(value, "a string"));
}

[[nodiscard]] std::expected<std::optional<std::uint64_t>, std::string> read_estimate(const nlohmann::json& value) {
  if (value.is_null()) return std::optional<std::uint64_t>{};
  if (value.is_number_unsigned()) return std::optional<std::uint64_t>(value.get<std::uint64_t>());
  if (value.is_number_integer()) return std::unexpected("invalid value: " + json_type_text(value) + ", expected u64");
  return std::unexpected(invalid_type(value, "u64"));
}

// Fields in table order; each may be missing (nullptr) except where the caller insists.
[[nodiscard]] Result read_fields(const nlohmann::json& format_id, const nlohmann::json* name, const nlohmann::json* estimate,
                   const nlohmann::json* bytes) {
  // Runs in field order and stops at the first bad field, so a wrong format_id is reported even
  // when bytes is damaged too. A nullptr leaves the summary's own default in place.
  UnknownFormatSummary summary;
  summary.format_id = RARARODAR_TRY(read_format_id(format_id));
  if (name) {
    summary.name = RARARODAR_TRY(read_name(*name));
  }
  if (estimate) {
    summary.estimated_bytes = RARARODAR_TRY(read_estimate(*estimate));
  }
  if (bytes) {
    summary.bytes = RARARODAR_TRY(encoded_bytes_from_json(*bytes));
  }
  return summary;
}

// A key present with null gives a pointer to that null value, not nullptr, so the field's reader
// still sees it. The pointer refers into the object and must not outlive it.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

bool is_non_negative_integer(const nlohmann::json* value) { return value && value->is_number_unsigned(); }

}  // namespace

nlohmann::json unknown_format_to_json(const UnknownFormatSummary& summary) {
  nlohmann::json object = nlohmann::json::object();
  object["format_id"] = summary.format_id;
  object["name"] = summary.name ? nlohmann::json(*summary.name) : nlohmann::json(nullptr);
  object["estimated_bytes"] = summary.estimated_bytes ? nlohmann::json(*summary.estimated_bytes) : nlohmann::json(nullptr);
  object["bytes"] = summary.bytes ? encoded_bytes_to_json(*summary.bytes) : nlohmann::json(nullptr);
  return object;
}

std::expected<UnknownFormatSummary, std::string> unknown_format_from_json(const nlohmann::json& value) {
  if (value.is_object()) {
    const nlohmann::json* format_id = member(value, "format_id");
    if (!format_id) return std::unexpected(std::string("missing field `format_id`"));
    return read_fields(*format_id, member(value, "name"), member(value, "estimated_bytes"), member(value, "bytes"));
  }
  if (value.is_array()) {
    // Elements are known by position alone, so unlike in the object form none may be left out;
    // null stands for an absent name or estimate.
    if (value.size() < 4) {
      return std::unexpected("invalid length " + std::to_string(value.size()) + ", expected " +
                             std::string(EXPECTED_STRUCT) + " with 4 elements");
    }
    if (value.size() > 4) {
      return std::unexpected("invalid length " + std::to_string(value.size()) + ", expected fewer elements in array");
    }
    return read_fields(value[0], &value[1], &value[2], &value[3]);
  }
  return std::unexpected(invalid_type(value, EXPECTED_STRUCT));
}

std::string describe_unknown_format(const nlohmann::json& value) {
  // These stay for whatever is missing or of the wrong kind; a value that is not an object gives
  // "Unknown (format 0, 0 bytes)".
  std::string name = "Unknown";
  std::uint64_t format_id = 0;
  std::uint64_t size = 0;
  if (value.is_object()) {
    if (const auto* found = member(value, "name"); found && found->is_string()) name = found->get<std::string>();
    if (const auto* found = member(value, "format_id"); is_non_negative_integer(found)) {
      format_id = found->get<std::uint64_t>();
    }
    if (const auto* found = member(value, "estimated_bytes"); is_non_negative_integer(found)) {
      size = found->get<std::uint64_t>();
    } else if (const auto* bytes = member(value, "bytes"); bytes && bytes->is_string()) {
      // Four Base64 characters carry three bytes, so 8 characters give 6. Nothing is decoded and
      // padding counts as data, so "AA==" gives 3 for its single byte. A stored estimate, even 0,
      // is preferred.
      size = bytes->get_ref<const std::string&>().size() * 3 / 4;
    }
  }
  return name + " (format " + std::to_string(format_id) + ", " + std::to_string(size) + " bytes)";
}

}  // namespace rararodar
