#pragma once

#include "common/json.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace rararodar {

// Writes the key of the next member of an object being written compactly: a comma unless the object was
// just opened.
inline std::string& append_json_member(std::string& out, std::string_view key) {
  if (out.back() != '{') out.push_back(',');
  append_json_string(out, key);
  out.push_back(':');
  return out;
}

inline void append_optional_json_string(std::string& out, const std::optional<std::string>& text) {
  if (text) {
    append_json_string(out, *text);
  } else {
    out += "null";
  }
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

// One object of compact JSON written member by member, in the order of the calls.
class CompactObject {
 public:
  explicit CompactObject(std::string& out) : out_(out) { out_.push_back('{'); }
  std::string& key(std::string_view name) { return append_json_member(out_, name); }
  void text(std::string_view name, std::string_view value) { append_json_string(key(name), value); }
  void number(std::string_view name, uint64_t value) { key(name) += std::to_string(value); }
  void flag(std::string_view name, bool value) { key(name) += value ? "true" : "false"; }
  void bytes(std::string_view name, std::span<const std::byte> value) {
    std::string& out = key(name);
    out.push_back('[');
    for (size_t i = 0; i < value.size(); ++i) {
      if (i) out.push_back(',');
      out += std::to_string(std::to_integer<unsigned>(value[i]));
    }
    out.push_back(']');
  }
  void close() { out_.push_back('}'); }

 private:
  std::string& out_;
};

}  // namespace rararodar
