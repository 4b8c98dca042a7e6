#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

// Why a process message did not decode. The message text is for diagnosis only; no caller shows it.
enum class WireErrorKind : uint8_t {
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

struct WireError {
  WireErrorKind kind;
  std::string message;
};

template <typename T>
using WireResult = std::expected<T, WireError>;

[[nodiscard]] std::unexpected<WireError> wire_error(WireErrorKind kind, std::string message);

// A strict pull reader over one JSON text: RFC 8259 strings, integers without fraction, exponent or minus
// zero, and a nesting allowance that every opened array or object uses.
class WireReader {
 public:
  explicit WireReader(std::string_view text, size_t max_depth = 127) : text_(text), depth_left_(max_depth) {}

  void skip_whitespace();
  // The next byte after white space, or '\0' at the end of the text.
  [[nodiscard]] char peek();
  [[nodiscard]] size_t position() const { return pos_; }
  [[nodiscard]] std::string_view text() const { return text_; }

  [[nodiscard]] WireResult<std::string> read_string();
  [[nodiscard]] WireResult<uint64_t> read_u64();
  [[nodiscard]] WireResult<uint32_t> read_u32();
  [[nodiscard]] WireResult<int32_t> read_i32();
  [[nodiscard]] WireResult<bool> read_bool();
  [[nodiscard]] WireResult<void> read_null();
  // Consumes a `null` when one stands next; false (nothing consumed) for any other value.
  [[nodiscard]] WireResult<bool> take_null();
  [[nodiscard]] WireResult<std::vector<std::string>> read_string_list();
  [[nodiscard]] WireResult<std::vector<std::byte>> read_byte_list();
  // One complete value of any shape, without recursion and without using the nesting allowance.
  [[nodiscard]] WireResult<void> skip_value();

  [[nodiscard]] WireResult<void> expect(char c);
  [[nodiscard]] WireResult<void> open(char bracket);  // '{' or '[': uses one level of nesting
  void close_level() { ++depth_left_; }
  // Only white space may follow the value.
  [[nodiscard]] WireResult<void> finish();

 private:
  struct NumberToken {
    bool negative;
    std::string_view digits;
    bool integral;
  };
  [[nodiscard]] WireResult<NumberToken> read_number_token();
  [[nodiscard]] WireResult<NumberToken> read_integer_token();
  [[nodiscard]] WireResult<void> read_literal(std::string_view literal);

  std::string_view text_;
  size_t pos_ = 0;
  size_t depth_left_;
};

// Stores what a read gave, or passes its error on.
template <typename T>
[[nodiscard]] WireResult<void> assign(WireResult<T> read, T& target) {
  if (!read) return std::unexpected(std::move(read.error()));
  target = std::move(*read);
  return {};
}

// A value read by `read`, or null for none.
template <typename T, typename Read>
[[nodiscard]] WireResult<void> read_nullable(WireReader& reader, std::optional<T>& target, Read read) {
  auto null = reader.take_null();
  if (!null) return std::unexpected(std::move(null.error()));
  if (*null) {
    target.reset();
    return {};
  }
  auto value = read(reader);
  if (!value) return std::unexpected(std::move(value.error()));
  target = std::move(*value);
  return {};
}

// A string, or null for none.
[[nodiscard]] WireResult<void> read_optional_string(WireReader& reader, std::optional<std::string>& target);

// The keys of one record and how the record treats what it does not declare.
struct WireRecordShape {
  std::string_view name;
  std::span<const std::string_view> keys;  // declared order
  uint64_t optional_mask = 0;              // bit i: key i may be absent
  bool skip_unknown_keys = false;
  size_t min_array_elements = 0;           // 0: the array form needs every key
};

// Reads one record in object or array form; `field(i)` reads the value of declared key i at the reader.
[[nodiscard]] WireResult<void> read_record(WireReader& reader, const WireRecordShape& shape,
                                           const std::function<WireResult<void>(size_t)>& field);

// One name of `names`, as a JSON string or as an object whose single key is the name with the value null.
[[nodiscard]] WireResult<size_t> read_enum_name(WireReader& reader, std::span<const std::string_view> names,
                                                std::string_view enumeration);

// A JSON array whose elements `read_element` reads one by one.
template <typename T, typename Read>
[[nodiscard]] WireResult<std::vector<T>> read_list(WireReader& reader, Read read_element) {
  const char first = reader.peek();
  if (first != '[') {
    return wire_error(first == '\0' ? WireErrorKind::UnexpectedEnd : WireErrorKind::InvalidType, "list expected");
  }
  if (auto ok = reader.open('['); !ok) return std::unexpected(ok.error());
  std::vector<T> items;
  if (reader.peek() != ']') {
    while (true) {
      WireResult<T> item = read_element(reader);
      if (!item) return std::unexpected(std::move(item.error()));
      items.push_back(std::move(*item));
      if (reader.peek() != ',') break;
      if (auto ok = reader.expect(','); !ok) return std::unexpected(ok.error());
    }
  }
  if (auto ok = reader.expect(']'); !ok) return std::unexpected(ok.error());
  reader.close_level();
  return items;
}

// Reads a whole message with `read` and requires nothing but white space after it.
template <typename T>
[[nodiscard]] WireResult<T> decode_whole_message(std::string_view text,
                                                 const std::function<WireResult<T>(WireReader&)>& read) {
  WireReader reader(text);
  auto value = read(reader);
  if (!value) return std::unexpected(std::move(value.error()));
  if (auto end = reader.finish(); !end) return std::unexpected(std::move(end.error()));
  return value;
}

}  // namespace rararodar
