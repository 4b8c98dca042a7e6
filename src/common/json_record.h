#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/try.h"

namespace rararodar {

// Why a JSON text did not read into its records. The message text is for diagnosis only; no caller shows it.
enum class JsonRecordErrorKind : uint8_t {
  Syntax,
  UnexpectedEnd,
  TrailingCharacters,
  InvalidType,
  InvalidValue,
  InvalidLength,
  MissingField,
  DuplicateField,
  UnknownField,
  UnknownVariant,
  TooDeep,
};

struct JsonRecordError {
  JsonRecordErrorKind kind;
  std::string message;
  // The fields from the outer record down to the one at fault, as in "binding.declaredCapabilities[2]";
  // empty when the fault is not inside a field.
  std::string path = {};
};

// The error with `key` in front of its path: what a record adds when one of its fields fails.
[[nodiscard]] JsonRecordError in_field(std::string_view key, JsonRecordError error);
// The message and, when there is one, the path.
[[nodiscard]] std::string describe(const JsonRecordError& error);

template <typename T>
using JsonRecordResult = std::expected<T, JsonRecordError>;

[[nodiscard]] std::unexpected<JsonRecordError> json_record_error(JsonRecordErrorKind kind, std::string message);

// A strict pull reader over one JSON text: RFC 8259 strings, integers without fraction, exponent or minus
// zero, and a nesting allowance that every opened array or object uses.
class JsonRecordReader {
 public:
  explicit JsonRecordReader(std::string_view text, size_t max_depth = 127) : text_(text), depth_left_(max_depth) {}

  void skip_whitespace();
  // The next byte after white space, or '\0' at the end of the text.
  [[nodiscard]] char peek();
  [[nodiscard]] size_t position() const { return pos_; }
  [[nodiscard]] std::string_view text() const { return text_; }

  [[nodiscard]] JsonRecordResult<std::string> read_string();
  [[nodiscard]] JsonRecordResult<uint64_t> read_u64();
  [[nodiscard]] JsonRecordResult<uint32_t> read_u32();
  [[nodiscard]] JsonRecordResult<int32_t> read_i32();
  // Any number; one beyond the range of a double is refused, one below it reads as zero.
  [[nodiscard]] JsonRecordResult<double> read_f64();
  [[nodiscard]] JsonRecordResult<bool> read_bool();
  [[nodiscard]] JsonRecordResult<void> read_null();
  // Consumes a `null` when one stands next; false (nothing consumed) for any other value.
  [[nodiscard]] JsonRecordResult<bool> take_null();
  [[nodiscard]] JsonRecordResult<std::vector<std::string>> read_string_list();
  [[nodiscard]] JsonRecordResult<std::vector<std::byte>> read_byte_list();
  // One complete value of any shape, without recursion and without using the nesting allowance.
  [[nodiscard]] JsonRecordResult<void> skip_value();
  // The same, but its arrays and objects use the nesting allowance: for a value kept for its shape only.
  [[nodiscard]] JsonRecordResult<void> skip_value_within_depth();
  // One complete value checked as `skip_value_within_depth` checks it, as the text it was written in: for a
  // value another reader takes whole.
  [[nodiscard]] JsonRecordResult<std::string_view> read_value_text();

  [[nodiscard]] JsonRecordResult<void> expect(char c);
  [[nodiscard]] JsonRecordResult<void> open(char bracket);  // '{' or '[': uses one level of nesting
  void close_level() { ++depth_left_; }
  // Only white space may follow the value.
  [[nodiscard]] JsonRecordResult<void> finish();

 private:
  struct NumberToken {
    bool negative;
    std::string_view digits;
    bool integral;
  };
  [[nodiscard]] JsonRecordResult<NumberToken> read_number_token();
  [[nodiscard]] JsonRecordResult<NumberToken> read_integer_token();
  [[nodiscard]] JsonRecordResult<void> read_literal(std::string_view literal);
  [[nodiscard]] JsonRecordResult<void> skip(bool depth_limited);

  std::string_view text_;
  size_t pos_ = 0;
  size_t depth_left_;
};

// Stores what a read gave, or passes its error on.
template <typename T>
[[nodiscard]] JsonRecordResult<void> assign(JsonRecordResult<T> read, T& target) {
  target = RARARODAR_TRY(read);
  return {};
}

// A value read by `read`, or null for none.
template <typename T, typename Read>
[[nodiscard]] JsonRecordResult<void> read_nullable(JsonRecordReader& reader, std::optional<T>& target, Read read) {
  auto null = RARARODAR_TRY(reader.take_null());
  if (null) {
    target.reset();
    return {};
  }
  target = RARARODAR_TRY(read(reader));
  return {};
}

// A string, or null for none.
[[nodiscard]] JsonRecordResult<void> read_optional_string(JsonRecordReader& reader, std::optional<std::string>& target);

// The keys of one record and how the record treats what it does not declare.
struct JsonRecordShape {
  std::string_view name;
  std::span<const std::string_view> keys;  // declared order
  uint64_t optional_mask = 0;              // bit i: key i may be absent
  bool skip_unknown_keys = false;
  std::optional<size_t> min_array_elements;  // unset: the array form needs every key
  bool object_form_only = false;
};

// Reads one record in object or array form; `field(i)` reads the value of declared key i at the reader.
[[nodiscard]] JsonRecordResult<void> read_record(JsonRecordReader& reader, const JsonRecordShape& shape,
                                                 const std::function<JsonRecordResult<void>(size_t)>& field);

// One name of `names`, as a JSON string or as an object whose single key is the name with the value null.
[[nodiscard]] JsonRecordResult<size_t> read_enum_name(JsonRecordReader& reader, std::span<const std::string_view> names,
                                                      std::string_view enumeration);

// A JSON array whose elements `read_element` reads one by one.
template <typename T, typename Read>
[[nodiscard]] JsonRecordResult<std::vector<T>> read_list(JsonRecordReader& reader, Read read_element) {
  const char first = reader.peek();
  if (first != '[') {
    return json_record_error(first == '\0' ? JsonRecordErrorKind::UnexpectedEnd : JsonRecordErrorKind::InvalidType,
                             "list expected");
  }
  RARARODAR_TRY(reader.open('['));
  std::vector<T> items;
  if (reader.peek() != ']') {
    while (true) {
      JsonRecordResult<T> item = read_element(reader);
      if (!item) return std::unexpected(in_field("[" + std::to_string(items.size()) + "]", std::move(item.error())));
      items.push_back(std::move(*item));
      if (reader.peek() != ',') break;
      RARARODAR_TRY(reader.expect(','));
    }
  }
  RARARODAR_TRY(reader.expect(']'));
  reader.close_level();
  return items;
}

// Reads a whole message with `read` and requires nothing but white space after it.
template <typename T>
[[nodiscard]] JsonRecordResult<T> read_whole_json(std::string_view text,
                                                  const std::function<JsonRecordResult<T>(JsonRecordReader&)>& read) {
  JsonRecordReader reader(text);
  JsonRecordResult<T> value = read(reader);
  if (value) RARARODAR_TRY(reader.finish());
  return value;
}

// Whether a record's key must be there, may be absent, or may also carry a null that stands for absent.
enum class FieldPresence : uint8_t { Required, Optional, OptionalOrNull };

// Whether a record refuses a key it does not declare or skips its value.
enum class UndeclaredKeys : uint8_t { Refused, Skipped };

// One value of a field's type read into the field. An optional's null is its absence.
template <typename T>
[[nodiscard]] JsonRecordResult<void> read_json_value(JsonRecordReader& reader, std::vector<T>& target);
[[nodiscard]] JsonRecordResult<void> read_json_value(JsonRecordReader& reader, std::string& target);
[[nodiscard]] JsonRecordResult<void> read_json_value(JsonRecordReader& reader, uint64_t& target);
[[nodiscard]] JsonRecordResult<void> read_json_value(JsonRecordReader& reader, uint8_t& target);
[[nodiscard]] JsonRecordResult<void> read_json_value(JsonRecordReader& reader, uint32_t& target);
[[nodiscard]] JsonRecordResult<void> read_json_value(JsonRecordReader& reader, int32_t& target);
[[nodiscard]] JsonRecordResult<void> read_json_value(JsonRecordReader& reader, bool& target);
[[nodiscard]] JsonRecordResult<void> read_json_value(JsonRecordReader& reader, double& target);
[[nodiscard]] JsonRecordResult<void> read_json_value(JsonRecordReader& reader, std::vector<std::string>& target);
[[nodiscard]] JsonRecordResult<void> read_json_value(JsonRecordReader& reader, std::vector<std::byte>& target);
// A set from a list; a repeated value is kept once.
template <typename T>
[[nodiscard]] JsonRecordResult<void> read_json_value(JsonRecordReader& reader, std::set<T>& target);
// An object of values by their keys; a key written twice keeps its later value.
template <typename T>
[[nodiscard]] JsonRecordResult<void> read_json_value(JsonRecordReader& reader, std::map<std::string, T>& target);
template <typename T>
[[nodiscard]] JsonRecordResult<void> read_json_value(JsonRecordReader& reader, std::optional<T>& target) {
  return read_nullable(reader, target, [](JsonRecordReader& r) -> JsonRecordResult<T> {
    T value{};
    RARARODAR_TRY(read_json_value(r, value));
    return value;
  });
}

// The field table of one record on the reading side: each key next to the field its value goes into, in
// declared order (the order of the array form). A failing field's error carries the field's path.
class JsonRecordMap {
 public:
  JsonRecordMap(JsonRecordReader& reader, std::string_view name) : reader_(reader), name_(name) {}
  JsonRecordMap(const JsonRecordMap&) = delete;
  JsonRecordMap& operator=(const JsonRecordMap&) = delete;

  // A field of a type `read_json_value` reads.
  template <typename T>
  JsonRecordMap& field(std::string_view key, T& target, FieldPresence presence = FieldPresence::Required) {
    return field_with(
        key, [this, &target] { return read_json_value(reader_, target); }, presence);
  }
  // A field whose value `read` (a JsonRecordResult<T> of the reader) gives; an optional's null is its absence.
  template <typename T, typename Read>
  requires std::invocable<Read, JsonRecordReader&> JsonRecordMap& field(
      std::string_view key, T& target, Read read, FieldPresence presence = FieldPresence::Required) {
    return field_with(
        key,
        [this, &target, read] {
          if constexpr (requires {
                          target.reset();
                          typename T::value_type;
                        }) {
            return read_nullable(reader_, target, read);
          } else {
            return assign(read(reader_), target);
          }
        },
        presence);
  }
  // A member read for its type and dropped.
  template <typename T>
  JsonRecordMap& check(std::string_view key, FieldPresence presence = FieldPresence::Required) {
    return field_with(
        key,
        [this] {
          T ignored{};
          return read_json_value(reader_, ignored);
        },
        presence);
  }
  // A member of any shape, checked within the nesting allowance and dropped.
  JsonRecordMap& any(std::string_view key, FieldPresence presence = FieldPresence::Required);
  // A member read by `read` at the reader.
  JsonRecordMap& field_with(std::string_view key, std::function<JsonRecordResult<void>()> read,
                            FieldPresence presence = FieldPresence::Required);

  JsonRecordMap& undeclared_keys(UndeclaredKeys treatment) {
    skip_undeclared_ = treatment == UndeclaredKeys::Skipped;
    return *this;
  }
  // The array form may end after this many elements (every declared field otherwise).
  JsonRecordMap& array_elements_at_least(size_t count) {
    min_array_elements_ = count;
    return *this;
  }
  // A stored record that is only ever written as an object refuses the array form.
  JsonRecordMap& object_form_only() {
    object_form_only_ = true;
    return *this;
  }
  // The array form may end once the required fields (the leading ones) are there.
  JsonRecordMap& array_needs_required_only() {
    array_needs_required_only_ = true;
    return *this;
  }

  // Reads the record, in object or array form, at the reader.
  [[nodiscard]] JsonRecordResult<void> read() const;
  JsonRecordReader& reader() const { return reader_; }

 private:
  struct Field {
    std::function<JsonRecordResult<void>()> read;
    FieldPresence presence;
  };
  JsonRecordReader& reader_;
  std::string_view name_;
  std::vector<std::string_view> keys_;
  std::vector<Field> fields_;
  bool skip_undeclared_ = false;
  std::optional<size_t> min_array_elements_;
  bool array_needs_required_only_ = false;
  bool object_form_only_ = false;
};

// A record read at the reader through the field table that `map_fields(map, record)` declares.
template <typename T, typename MapFields>
[[nodiscard]] JsonRecordResult<T> read_mapped_record(JsonRecordReader& reader, std::string_view name,
                                                     MapFields&& map_fields) {
  T record{};
  JsonRecordMap map(reader, name);
  map_fields(map, record);
  RARARODAR_TRY(map.read());
  return record;
}

// An array whose every element `read_json_value` reads.
template <typename T>
[[nodiscard]] JsonRecordResult<void> read_json_value(JsonRecordReader& reader, std::vector<T>& target) {
  auto items = read_list<T>(reader, [](JsonRecordReader& r) -> JsonRecordResult<T> {
    T item{};
    RARARODAR_TRY(read_json_value(r, item));
    return item;
  });
  return assign(std::move(items), target);
}

template <typename T>
[[nodiscard]] JsonRecordResult<void> read_json_value(JsonRecordReader& reader, std::set<T>& target) {
  std::vector<T> items;
  RARARODAR_TRY(read_json_value(reader, items));
  target = std::set<T>(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
  return {};
}

template <typename T>
[[nodiscard]] JsonRecordResult<void> read_json_value(JsonRecordReader& reader, std::map<std::string, T>& target) {
  const char first = reader.peek();
  if (first != '{') {
    return json_record_error(first == '\0' ? JsonRecordErrorKind::UnexpectedEnd : JsonRecordErrorKind::InvalidType,
                             "object expected");
  }
  RARARODAR_TRY(reader.open('{'));
  std::map<std::string, T> entries;
  if (reader.peek() != '}') {
    while (true) {
      if (const char c = reader.peek(); c != '"') {
        return json_record_error(c == '\0' ? JsonRecordErrorKind::UnexpectedEnd : JsonRecordErrorKind::Syntax,
                                 "expected a key");
      }
      auto key = RARARODAR_TRY(reader.read_string());
      RARARODAR_TRY(reader.expect(':'));
      T value{};
      if (auto read = read_json_value(reader, value); !read) {
        return std::unexpected(in_field(key, std::move(read.error())));
      }
      entries.insert_or_assign(std::move(key), std::move(value));
      if (reader.peek() != ',') break;
      RARARODAR_TRY(reader.expect(','));
    }
  }
  RARARODAR_TRY(reader.expect('}'));
  reader.close_level();
  target = std::move(entries);
  return {};
}

}  // namespace rararodar
