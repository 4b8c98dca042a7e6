#pragma once

#include "common/json_record.h"
#include "common/named_fields.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

// Faults of reading a JSON document into fixed records. Only the kind matters to callers; the message
// names the fault for debugging and never quotes a value.
enum class RecordErrorKind : uint8_t {
  Syntax,
  EndOfInput,
  InvalidType,
  InvalidValue,
  InvalidLength,
  UnknownField,
  DuplicateField,
  MissingField,
  RecursionLimit,
  TrailingCharacters,
};

struct RecordError {
  RecordErrorKind kind;
  std::string message;
};

template <typename T>
using RecordResult = std::expected<T, RecordError>;

// Reads one JSON text value by value, straight into records: strings are unescaped and checked as UTF-8,
// numbers are typed as the record asks, and nesting is limited wherever a value is read into a record or
// kept. Members a record skips are checked for syntax only, without a nesting limit.
class JsonRecordCursor {
 public:
  enum class ValueKind : uint8_t { Object, Array, String, Number, Bool, Null };

  explicit JsonRecordCursor(std::string_view text, size_t max_depth = 127) : text_(text), max_depth_(max_depth) {}

  RecordResult<ValueKind> peek_kind();
  // Consumes a null when one comes next.
  RecordResult<bool> take_null();

  RecordResult<void> begin_object();
  // The next member's key with its ":" consumed, or nothing once the object has closed.
  RecordResult<std::optional<std::string>> next_member(bool& first);
  RecordResult<void> begin_array();
  // True when another element follows; false once the array has closed.
  RecordResult<bool> next_element(bool& first);

  RecordResult<std::string> read_string();
  RecordResult<uint64_t> read_u64();
  RecordResult<double> read_f64();
  RecordResult<bool> read_bool();

  // Any value, syntax only; with `depth_limited` the nesting limit applies inside it.
  RecordResult<void> skip_value(bool depth_limited);
  // Only JSON white space may remain.
  RecordResult<void> finish();

  RecordError error(RecordErrorKind kind, std::string_view what) const;

 private:
  struct NumberToken {
    std::string_view text;
    bool negative = false;
    bool integral = true;
  };

  void skip_whitespace();
  RecordResult<void> expect_literal(std::string_view literal);
  RecordResult<NumberToken> scan_number();
  RecordResult<void> scan_string(std::string* out);
  RecordResult<uint32_t> scan_hex4();
  RecordResult<void> enter();

  std::string_view text_;
  size_t pos_ = 0;
  size_t depth_ = 0;
  size_t max_depth_;
};

std::string record_length_message(std::string_view name, size_t fields);
std::string unknown_field_message(std::string_view key, const std::string_view* keys, size_t count);

// The fields of one record, each key next to the step that reads its value, in declared order. Required
// fields (always the leading ones) must be there and never null; an OptionalOrNull field's null is the same
// as its absence, and its step never sees it.
template <size_t N>
using JsonRecordFields = NamedFields<RecordResult<void>, N>;

// Stores what a read gave, or passes its error on.
template <typename T, typename Target>
RecordResult<void> store_value(RecordResult<T> read, Target& target) {
  if (!read) return std::unexpected(std::move(read.error()));
  target = std::move(*read);
  return {};
}

// Reads a record in object form or in array form (field values in declared order); `name` is for messages.
template <size_t N>
RecordResult<void> read_record(JsonRecordCursor& cursor, std::string_view name, const JsonRecordFields<N>& fields,
                               UndeclaredKeys undeclared) {
  const auto required = [&](size_t index) { return fields.presence(index) == FieldPresence::Required; };
  auto kind = cursor.peek_kind();
  if (!kind) return std::unexpected(kind.error());
  auto read_one = [&](size_t index) -> RecordResult<void> {
    if (fields.presence(index) == FieldPresence::OptionalOrNull) {
      auto null = cursor.take_null();
      if (!null) return std::unexpected(null.error());
      if (*null) return {};
    }
    return fields.read(index);
  };

  if (*kind == JsonRecordCursor::ValueKind::Array) {
    if (auto begun = cursor.begin_array(); !begun) return begun;
    bool first = true;
    for (size_t index = 0; index < N; ++index) {
      auto more = cursor.next_element(first);
      if (!more) return std::unexpected(more.error());
      if (!*more) {
        if (required(index)) {
          return std::unexpected(cursor.error(RecordErrorKind::InvalidLength, record_length_message(name, N)));
        }
        return {};
      }
      if (auto read = read_one(index); !read) return read;
    }
    auto more = cursor.next_element(first);
    if (!more) return std::unexpected(more.error());
    if (*more) return std::unexpected(cursor.error(RecordErrorKind::InvalidLength, record_length_message(name, N)));
    return {};
  }
  if (*kind != JsonRecordCursor::ValueKind::Object) {
    return std::unexpected(cursor.error(RecordErrorKind::InvalidType, "expected struct " + std::string(name)));
  }

  if (auto begun = cursor.begin_object(); !begun) return begun;
  const std::span<const std::string_view> keys = fields.keys();
  std::array<bool, N> seen{};
  bool first = true;
  while (true) {
    auto key = cursor.next_member(first);
    if (!key) return std::unexpected(key.error());
    if (!*key) break;
    size_t index = N;
    for (size_t i = 0; i < N; ++i) {
      if (keys[i] == **key) {
        index = i;
        break;
      }
    }
    if (index == N) {
      if (undeclared == UndeclaredKeys::Refused) {
        return std::unexpected(
            cursor.error(RecordErrorKind::UnknownField, unknown_field_message(**key, keys.data(), N)));
      }
      if (auto skipped = cursor.skip_value(false); !skipped) return skipped;
      continue;
    }
    if (seen[index]) {
      return std::unexpected(
          cursor.error(RecordErrorKind::DuplicateField, "duplicate field `" + std::string(keys[index]) + "`"));
    }
    seen[index] = true;
    if (auto read = read_one(index); !read) return read;
  }
  for (size_t i = 0; i < N; ++i) {
    if (required(i) && !seen[i]) {
      return std::unexpected(
          cursor.error(RecordErrorKind::MissingField, "missing field `" + std::string(keys[i]) + "`"));
    }
  }
  return {};
}

// Reads an array whose every element is read by `read_element`.
template <typename ReadElement>
RecordResult<void> read_array(JsonRecordCursor& cursor, ReadElement&& read_element) {
  auto kind = cursor.peek_kind();
  if (!kind) return std::unexpected(kind.error());
  if (*kind != JsonRecordCursor::ValueKind::Array) {
    return std::unexpected(cursor.error(RecordErrorKind::InvalidType, "expected a sequence"));
  }
  if (auto begun = cursor.begin_array(); !begun) return begun;
  bool first = true;
  while (true) {
    auto more = cursor.next_element(first);
    if (!more) return std::unexpected(more.error());
    if (!*more) return {};
    if (auto read = read_element(); !read) return read;
  }
}

// Reads a whole document as one value by `read_value`, with white space only before and after it.
template <typename T, typename ReadValue>
RecordResult<T> read_whole_document(std::string_view text, ReadValue&& read_value) {
  JsonRecordCursor cursor(text);
  RecordResult<T> value = read_value(cursor);
  if (!value) return value;
  if (auto finished = cursor.finish(); !finished) return std::unexpected(finished.error());
  return value;
}

}  // namespace rararodar
