#pragma once

#include "common/json.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace rararodar {

// Writes the key of the next member of an object being written compactly: a comma unless the object was
// just opened.
inline std::string& append_json_member(std::string& out, std::string_view key) {
  if (out.back() != '{') out.push_back(',');
  append_json_string(out, key);
  out.push_back(':');
  return out;
}

// The bytes a text takes between the quotes once written by `append_json_string`: what frame limits count,
// so that a text full of quotes fails its argument check rather than the frame's size check later.
inline size_t json_escaped_length(std::string_view text) {
  size_t length = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '"' || byte == '\\' || byte == '\b' || byte == '\f' || byte == '\n' || byte == '\r' || byte == '\t') {
      length += 2;
    } else if (byte < 0x20) {
      length += 6;
    } else {
      length += 1;
    }
  }
  return length;
}

// Compact JSON of one value of a field's type: texts as strings, integers in decimal, other numbers as
// `format_json_double` gives them, bytes as an array of numbers, an empty optional as null, lists and sets
// as arrays, maps by text key as objects in key order. A record type joins by declaring its own `write_json_value`.
inline void write_json_value(std::string& out, std::string_view text) { append_json_string(out, text); }
inline void write_json_value(std::string& out, const std::string& text) { append_json_string(out, text); }
inline void write_json_value(std::string& out, const char* text) { append_json_string(out, text); }
inline void write_json_value(std::string& out, bool value) { out += value ? "true" : "false"; }
template <typename T>
requires(std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char>) void write_json_value(std::string& out,
                                                                                                     T value) {
  out += std::to_string(value);
}
inline void write_json_value(std::string& out, std::span<const std::byte> bytes) {
  out.push_back('[');
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) out.push_back(',');
    out += std::to_string(std::to_integer<unsigned>(bytes[i]));
  }
  out.push_back(']');
}
inline void write_json_value(std::string& out, const std::vector<std::byte>& bytes) {
  write_json_value(out, std::span<const std::byte>(bytes));
}
inline void write_json_value(std::string& out, double value) { out += format_json_double(value); }

// How a writer lays its text out: compact, or pretty with two spaces of indent for each level of nesting
// and ": " after a key; an empty array or object stays "[]" or "{}" in both.
struct JsonLayout {
  bool pretty = false;
  size_t level = 0;  // nesting of the value being written

  [[nodiscard]] JsonLayout inner() const { return {pretty, level + 1}; }
};
inline constexpr JsonLayout pretty_json{.pretty = true};

// A JSON value of any shape, objects in the value's own key order; `write_json_pretty` and
// `write_json_compact` give the same text.
void write_json_value(std::string& out, const nlohmann::json& value, JsonLayout layout);
void write_json_value(std::string& out, const nlohmann::ordered_json& value, JsonLayout layout);

// The break before an element or member written at `layout`: none when compact.
inline void append_json_line(std::string& out, JsonLayout layout) {
  if (!layout.pretty) return;
  out.push_back('\n');
  out.append(layout.level * 2, ' ');
}

template <typename T>
inline constexpr bool is_json_list = false;
template <typename T, typename A>
inline constexpr bool is_json_list<std::vector<T, A>> = !std::same_as<T, std::byte>;  // bytes have their own form
template <typename T, typename C, typename A>
inline constexpr bool is_json_list<std::set<T, C, A>> = true;

// An array at `layout` whose elements `write(out, element, element_layout)` appends.
template <typename List, typename Write>
void write_json_array(std::string& out, const List& list, JsonLayout layout, Write&& write) {
  out.push_back('[');
  bool first = true;
  for (const auto& element : list) {
    if (!first) out.push_back(',');
    first = false;
    append_json_line(out, layout.inner());
    write(out, element, layout.inner());
  }
  if (!first) append_json_line(out, layout);
  out.push_back(']');
}

// One value at `layout`: lists, maps by text key and optionals are laid out; any other value is written as
// `write_json_value(out, value)` writes it, which is the same in both layouts for texts, numbers and bytes
// (a record's own compact writer stays compact: a pretty document writes records through `records`).
template <typename T>
void write_json_value(std::string& out, const T& value, JsonLayout layout);

template <typename T>
requires is_json_list<T> void write_json_value(std::string& out, const T& list) {
  write_json_value(out, list, JsonLayout{});
}
template <typename T>
void write_json_value(std::string& out, const std::map<std::string, T>& entries) {
  write_json_value(out, entries, JsonLayout{});
}
template <typename T>
void write_json_value(std::string& out, const std::optional<T>& value) {
  write_json_value(out, value, JsonLayout{});
}

// One object written field by field, in the order of the calls; `close` ends it, so a caller may also stop
// short of it (a MAC covers an object's leading members).
class JsonObjectWriter {
 public:
  explicit JsonObjectWriter(std::string& out, JsonLayout layout = {}) : out_(out), layout_(layout) {
    out_.push_back('{');
  }
  // The key of the next member; the caller writes its value, at `member_layout()`.
  std::string& key(std::string_view name) {
    if (!empty_) out_.push_back(',');
    empty_ = false;
    append_json_line(out_, layout_.inner());
    append_json_string(out_, name);
    out_ += layout_.pretty ? ": " : ":";
    return out_;
  }
  [[nodiscard]] JsonLayout member_layout() const { return layout_.inner(); }
  template <typename T>
  JsonObjectWriter& field(std::string_view name, const T& value) {
    write_json_value(key(name), value, member_layout());
    return *this;
  }
  // A member whose value `write` appends to the text it is given.
  template <typename Write>
  requires std::invocable<Write, std::string&> JsonObjectWriter& field_with(std::string_view name, Write&& write) {
    write(key(name));
    return *this;
  }
  // A member holding an object whose members `write_fields(writer)` writes.
  template <typename WriteFields>
  requires std::invocable<WriteFields, JsonObjectWriter&> JsonObjectWriter& object(std::string_view name,
                                                                                   WriteFields&& write_fields) {
    JsonObjectWriter inner(key(name), member_layout());
    write_fields(inner);
    inner.close();
    return *this;
  }
  // A member holding an array of records, each written by `map_fields(writer, record)`.
  template <typename List, typename MapFields>
  JsonObjectWriter& records(std::string_view name, const List& list, MapFields&& map_fields) {
    write_json_array(key(name), list, member_layout(), [&](std::string& out, const auto& record, JsonLayout layout) {
      JsonObjectWriter element(out, layout);
      map_fields(element, record);
      element.close();
    });
    return *this;
  }
  void close() {
    if (!empty_) append_json_line(out_, layout_);
    out_.push_back('}');
  }

 private:
  std::string& out_;
  JsonLayout layout_;
  bool empty_ = true;
};

template <typename T>
void write_json_value(std::string& out, const T& value, JsonLayout layout) {
  if constexpr (is_json_list<T>) {
    write_json_array(out, value, layout, [](std::string& text, const auto& element, JsonLayout inner) {
      write_json_value(text, element, inner);
    });
  } else if constexpr (requires { typename T::mapped_type; }) {
    JsonObjectWriter object(out, layout);
    for (const auto& [key, member] : value) object.field(key, member);
    object.close();
  } else if constexpr (requires {
                         value.has_value();
                         *value;
                       }) {
    if (value) {
      write_json_value(out, *value, layout);
    } else {
      out += "null";
    }
  } else {
    write_json_value(out, value);
  }
}

// The object that `map_fields(writer, record)` writes field by field, compact unless told.
template <typename Record, typename MapFields>
std::string write_mapped_record(const Record& record, MapFields&& map_fields, JsonLayout layout = {}) {
  std::string out;
  JsonObjectWriter writer(out, layout);
  map_fields(writer, record);
  writer.close();
  return out;
}

}  // namespace rararodar
