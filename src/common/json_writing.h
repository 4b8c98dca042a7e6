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
template <typename T>
void write_json_value(std::string& out, const std::optional<T>& value);
template <typename T>
void write_json_value(std::string& out, const std::map<std::string, T>& entries);
template <typename List>
requires(std::same_as<List, std::vector<typename List::value_type>> ||
         std::same_as<List, std::set<typename List::value_type>>) void write_json_value(std::string& out,
                                                                                        const List& list) {
  out.push_back('[');
  bool first = true;
  for (const auto& element : list) {
    if (!first) out.push_back(',');
    first = false;
    write_json_value(out, element);
  }
  out.push_back(']');
}
template <typename T>
void write_json_value(std::string& out, const std::map<std::string, T>& entries) {
  out.push_back('{');
  for (const auto& [key, value] : entries) write_json_value(append_json_member(out, key), value);
  out.push_back('}');
}
template <typename T>
void write_json_value(std::string& out, const std::optional<T>& value) {
  if (value) {
    write_json_value(out, *value);
  } else {
    out += "null";
  }
}

// One object of compact JSON written field by field, in the order of the calls; `close` ends it, so a
// caller may also stop short of it (a MAC covers an object's leading members).
class JsonObjectWriter {
 public:
  explicit JsonObjectWriter(std::string& out) : out_(out) { out_.push_back('{'); }
  // The key of the next member; the caller writes its value.
  std::string& key(std::string_view name) { return append_json_member(out_, name); }
  template <typename T>
  JsonObjectWriter& field(std::string_view name, const T& value) {
    write_json_value(key(name), value);
    return *this;
  }
  // A member whose value `write` appends to the text it is given.
  template <typename Write>
  requires std::invocable<Write, std::string&> JsonObjectWriter& field_with(std::string_view name, Write&& write) {
    write(key(name));
    return *this;
  }
  void close() { out_.push_back('}'); }

 private:
  std::string& out_;
};

// The compact object that `map_fields(writer, record)` writes field by field.
template <typename Record, typename MapFields>
std::string write_mapped_record(const Record& record, MapFields&& map_fields) {
  std::string out;
  JsonObjectWriter writer(out);
  map_fields(writer, record);
  writer.close();
  return out;
}

}  // namespace rararodar
