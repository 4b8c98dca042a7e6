#pragma once

#include "common/json.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

// Why a stored record was refused; callers only tell refused from accepted.
struct RecordReadError {
  std::string message;
};

// Parses one stored document: duplicate keys refused (except where `duplicates_allowed` says), at most 127
// nested containers, nothing but white space around the value.
[[nodiscard]] std::expected<nlohmann::json, RecordReadError> parse_record_document(
    std::string_view bytes, std::function<bool(std::span<const std::string>)> duplicates_allowed = {});

// Reads the declared fields of one JSON object. The first fault is kept and every later read returns a
// default, so a reader checks `error()` once at the end.
class RecordFields {
 public:
  RecordFields(const nlohmann::json& object, std::initializer_list<std::string_view> declared, std::string record);

  std::string text(std::string_view key);  // required string
  std::string text_or(std::string_view key, std::string fallback);
  std::optional<std::string> nullable_text(std::string_view key);  // absent or null: none
  bool boolean(std::string_view key);
  bool boolean_or(std::string_view key, bool fallback);
  uint64_t unsigned_integer(std::string_view key, uint64_t max);
  std::optional<uint64_t> nullable_unsigned(std::string_view key, uint64_t max);
  std::set<std::string> text_set(std::string_view key);  // required array of strings
  std::vector<std::string> text_list_or_empty(std::string_view key);
  std::set<int32_t> int32_set_or_empty(std::string_view key);
  std::map<std::string, std::string> text_map_or_empty(std::string_view key);  // object of strings
  // The raw value of a required (or present optional) member; null when absent.
  const nlohmann::json* member(std::string_view key, bool required);
  const nlohmann::json* array_member(std::string_view key, bool required);  // refuses other types

  void fail(std::string message);
  const std::optional<RecordReadError>& error() const { return error_; }

 private:
  const nlohmann::json* find(std::string_view key) const;

  const nlohmann::json& object_;
  std::string record_;
  std::optional<RecordReadError> error_;
};

}  // namespace rararodar
