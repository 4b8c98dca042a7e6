#include "macro/definitions/record_fields.h"

namespace rararodar {

std::expected<nlohmann::json, RecordReadError> parse_record_document(
    std::string_view bytes, std::function<bool(std::span<const std::string>)> duplicates_allowed) {
  JsonReadOptions options;
  options.max_bytes = SIZE_MAX;  // the callers bound their files
  options.max_depth = 127;
  options.refuse_duplicate_keys = true;
  options.duplicate_keys_allowed = std::move(duplicates_allowed);
  auto value = read_json(bytes, options);
  if (!value) return std::unexpected(RecordReadError{describe(value.error())});
  return std::move(*value);
}

RecordFields::RecordFields(const nlohmann::json& object, std::initializer_list<std::string_view> declared,
                           std::string record)
    : object_(object), record_(std::move(record)) {
  if (!object.is_object()) {
    fail("not an object");
  } else if (!has_only_keys(object, declared)) {
    fail("undeclared key");
  }
}

void RecordFields::fail(std::string message) {
  if (!error_) error_ = RecordReadError{record_ + ": " + std::move(message)};
}

const nlohmann::json* RecordFields::find(std::string_view key) const {
  if (error_ || !object_.is_object()) return nullptr;
  auto it = object_.find(key);
  return it == object_.end() ? nullptr : &*it;
}

const nlohmann::json* RecordFields::member(std::string_view key, bool required) {
  const auto* value = find(key);
  if (!value && required) fail("missing field " + std::string(key));
  return value;
}

const nlohmann::json* RecordFields::array_member(std::string_view key, bool required) {
  const auto* value = member(key, required);
  if (value && !value->is_array()) {
    fail("field " + std::string(key) + " is not an array");
    return nullptr;
  }
  return value;
}

std::string RecordFields::text(std::string_view key) {
  const auto* value = member(key, true);
  if (!value) return {};
  if (!value->is_string()) {
    fail("field " + std::string(key) + " is not a string");
    return {};
  }
  return value->get<std::string>();
}

std::string RecordFields::text_or(std::string_view key, std::string fallback) {
  if (!find(key)) return fallback;
  return text(key);
}

std::optional<std::string> RecordFields::nullable_text(std::string_view key) {
  const auto* value = find(key);
  if (!value || value->is_null()) return std::nullopt;
  return text(key);
}

bool RecordFields::boolean(std::string_view key) {
  const auto* value = member(key, true);
  if (!value) return false;
  if (!value->is_boolean()) {
    fail("field " + std::string(key) + " is not a boolean");
    return false;
  }
  return value->get<bool>();
}

bool RecordFields::boolean_or(std::string_view key, bool fallback) {
  if (!find(key)) return fallback;
  return boolean(key);
}

uint64_t RecordFields::unsigned_integer(std::string_view key, uint64_t max) {
  const auto* value = member(key, true);
  if (!value) return 0;
  auto v = json_unsigned(*value, max);
  if (!v) fail("field " + std::string(key) + " is not an unsigned integer in range");
  return v.value_or(0);
}

std::optional<uint64_t> RecordFields::nullable_unsigned(std::string_view key, uint64_t max) {
  const auto* value = find(key);
  if (!value || value->is_null()) return std::nullopt;
  return unsigned_integer(key, max);
}

std::set<std::string> RecordFields::text_set(std::string_view key) {
  std::set<std::string> out;
  const auto* value = array_member(key, true);
  if (!value) return out;
  for (const auto& element : *value) {
    if (!element.is_string()) {
      fail("field " + std::string(key) + " holds a value that is not a string");
      return {};
    }
    out.insert(element.get<std::string>());
  }
  return out;
}

std::vector<std::string> RecordFields::text_list_or_empty(std::string_view key) {
  std::vector<std::string> out;
  const auto* value = array_member(key, false);
  if (!value) return out;
  for (const auto& element : *value) {
    if (!element.is_string()) {
      fail("field " + std::string(key) + " holds a value that is not a string");
      return {};
    }
    out.push_back(element.get<std::string>());
  }
  return out;
}

std::set<int32_t> RecordFields::int32_set_or_empty(std::string_view key) {
  std::set<int32_t> out;
  const auto* value = array_member(key, false);
  if (!value) return out;
  for (const auto& element : *value) {
    auto v = json_signed(element, INT32_MIN, INT32_MAX);
    if (!v) {
      fail("field " + std::string(key) + " holds a value that is not a 32-bit integer");
      return {};
    }
    out.insert(static_cast<int32_t>(*v));
  }
  return out;
}

std::map<std::string, std::string> RecordFields::text_map_or_empty(std::string_view key) {
  std::map<std::string, std::string> out;
  const auto* value = member(key, false);
  if (!value) return out;
  if (!value->is_object()) {
    fail("field " + std::string(key) + " is not an object");
    return out;
  }
  for (const auto& item : value->items()) {
    if (!item.value().is_string()) {
      fail("field " + std::string(key) + " holds a value that is not a string");
      return {};
    }
    out.emplace(item.key(), item.value().get<std::string>());
  }
  return out;
}

}  // namespace rararodar
