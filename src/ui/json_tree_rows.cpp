#include "ui/json_tree_rows.h"

#include "common/json.h"
#include "common/text_trim.h"
#include "common/utf.h"
#include "transform/json_text_format.h"

#include <cstdio>
#include <limits>

namespace rararodar {
namespace {

// Decodes one code point of valid UTF-8 at `i` and advances past it.
char32_t next_code_point(std::string_view text, size_t& i) {
  const auto byte = static_cast<unsigned char>(text[i]);
  const size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
  char32_t value = length == 1 ? byte : byte & (0x3F >> (length - 1));
  for (size_t k = 1; k < length && i + k < text.size(); ++k) {
    value = value << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  }
  i += length;
  return value;
}

std::string quoted_value(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const size_t start = i;
    const char32_t c = next_code_point(text, i);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default:
        if (is_control_character(c)) {
          char escaped[16];
          std::snprintf(escaped, sizeof escaped, "\\u{%X}", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out.append(text.substr(start, i - start));
        }
    }
  }
  out += '"';
  return out;
}

class TreeRowWriter {
 public:
  explicit TreeRowWriter(const JsonCollapsedPaths& collapsed) : collapsed_(collapsed) {}

  void add(const nlohmann::json& value, const std::string& path, const std::string& label, int depth) {
    if (rows_.size() >= kMaxJsonTreeRows) return;
    JsonTreeRowData row{path, label + ": ", "", depth, false, false};
    switch (value.type()) {
      case nlohmann::json::value_t::null: row.text = label + ": null"; row.kind = "null"; break;
      case nlohmann::json::value_t::boolean: row.text += value.get<bool>() ? "true" : "false"; row.kind = "bool"; break;
      case nlohmann::json::value_t::string: row.text += quoted_value(value.get_ref<const std::string&>()); row.kind = "string"; break;
      case nlohmann::json::value_t::array:
        row.text += "[] (" + std::to_string(value.size()) + " items)";
        break;
      case nlohmann::json::value_t::object:
        row.text += "{} (" + std::to_string(value.size()) + " properties)";
        break;
      default: row.text += write_json_compact(value); row.kind = "number"; break;
    }
    if (!value.is_structured()) {
      rows_.push_back(std::move(row));
      return;
    }
    row.kind = "key";
    row.expandable = true;
    row.expanded = depth < kJsonTreeExpandDepthLimit && !collapsed_.contains(path);
    const bool expanded = row.expanded;
    rows_.push_back(std::move(row));
    if (!expanded) return;
    size_t position = 0;
    for (auto it = value.begin(); it != value.end() && rows_.size() < kMaxJsonTreeRows; ++it, ++position) {
      const std::string child_label = value.is_array() ? "[" + std::to_string(position) + "]" : "\"" + it.key() + "\"";
      add(*it, path + "-" + std::to_string(position), child_label, depth + 1);
    }
  }

  std::vector<JsonTreeRowData> take() && { return std::move(rows_); }

 private:
  const JsonCollapsedPaths& collapsed_;
  std::vector<JsonTreeRowData> rows_;
};

}  // namespace

std::vector<JsonTreeRowData> build_json_tree_rows(std::string_view text, const JsonCollapsedPaths& collapsed) {
  JsonReadOptions options;
  options.max_bytes = std::numeric_limits<size_t>::max();
  options.max_depth = kMaxJsonFormatDepth;
  const auto value = read_json(text, options);
  if (!value) return {};
  TreeRowWriter writer(collapsed);
  writer.add(*value, "root", "$", 0);
  return std::move(writer).take();
}

}  // namespace rararodar
