#include "transform/json_text_format.h"

#include "common/json.h"
#include "common/text_trim.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

namespace rararodar {
namespace {

// The formatter reads with nlohmann's strict parser, like common/json.h, but into a flat tree of its own:
// one vector of nodes, one pool of string bytes and one vector of container members. A 4 MiB document
// then costs a handful of allocations instead of one per value, which keeps formatting well ahead of
// command-line JSON tools. The output is the same as `write_json_pretty(read_json(...))`; a test and the
// JSON fuzz target compare the two.
struct JsonNode {
  enum class Kind : uint8_t { Null, True, False, Signed, Unsigned, Double, String, Array, Object };
  Kind kind;
  size_t first = 0;  // String: offset in the pool; Array, Object: index of the first member
  size_t count = 0;  // String: byte length; Array, Object: number of members
  union {
    int64_t signed_value;
    uint64_t unsigned_value;
    double double_value;
  };
};

struct JsonMember {
  size_t key_offset;  // in the pool; unused for array elements
  size_t key_length;
  size_t node;
};

class JsonTreeBuilder final : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit JsonTreeBuilder(size_t text_size) {
    nodes_.reserve(text_size / 8 + 1);
    pool_.reserve(text_size);
  }

  bool null() override { return add({JsonNode::Kind::Null}); }
  bool boolean(bool value) override { return add({value ? JsonNode::Kind::True : JsonNode::Kind::False}); }
  bool number_integer(number_integer_t value) override {
    JsonNode node{JsonNode::Kind::Signed};
    node.signed_value = value;
    return add(node);
  }
  bool number_unsigned(number_unsigned_t value) override {
    JsonNode node{JsonNode::Kind::Unsigned};
    node.unsigned_value = value;
    return add(node);
  }
  bool number_float(number_float_t value, const string_t&) override {
    JsonNode node{JsonNode::Kind::Double};
    node.double_value = value;
    return add(node);
  }
  bool string(string_t& value) override {
    JsonNode node{JsonNode::Kind::String, pool_.size(), value.size()};
    pool_ += value;
    return add(node);
  }
  bool binary(binary_t&) override { return false; }
  bool key(string_t& key) override {
    key_offset_ = pool_.size();
    key_length_ = key.size();
    pool_ += key;
    return true;
  }
  bool start_object(std::size_t) override { return open(JsonNode::Kind::Object); }
  bool start_array(std::size_t) override { return open(JsonNode::Kind::Array); }
  bool end_object() override { return close(true); }
  bool end_array() override { return close(false); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

  std::string write_pretty() const {
    std::string out;
    out.reserve(pool_.size() * 2 + nodes_.size() * 8);
    if (!nodes_.empty()) write(out, 0, 0);
    return out;
  }

 private:
  std::string_view pooled(size_t offset, size_t length) const {
    return std::string_view(pool_).substr(offset, length);
  }

  bool add(const JsonNode& node) {
    nodes_.push_back(node);
    // The root is not anybody's member; every other value belongs to the innermost open container.
    if (!open_starts_.empty()) pending_.push_back({key_offset_, key_length_, nodes_.size() - 1});
    return true;
  }

  bool open(JsonNode::Kind kind) {
    if (open_starts_.size() >= kMaxJsonFormatDepth) return false;
    add({kind});
    open_starts_.push_back(pending_.size());
    return true;
  }

  // Moves the container's pending members into place: objects sorted by key bytes with the last of
  // equal keys kept, arrays as they came.
  bool close(bool object) {
    const size_t start = open_starts_.back();
    open_starts_.pop_back();
    const auto first = pending_.begin() + static_cast<std::ptrdiff_t>(start);
    auto last = pending_.end();
    if (object) {
      const auto key_of = [&](const JsonMember& m) { return pooled(m.key_offset, m.key_length); };
      std::stable_sort(first, last, [&](const JsonMember& a, const JsonMember& b) { return key_of(a) < key_of(b); });
      auto kept = first;
      for (auto it = first; it != last; ++it) {
        if (kept != first && key_of(*(kept - 1)) == key_of(*it)) {
          *(kept - 1) = *it;
        } else {
          *kept++ = *it;
        }
      }
      last = kept;
    }
    // The container itself is the member just before its own, or the root.
    JsonNode& container = nodes_[start == 0 ? 0 : pending_[start - 1].node];
    container.first = members_.size();
    container.count = static_cast<size_t>(last - first);
    members_.insert(members_.end(), first, last);
    pending_.resize(start);
    return true;
  }

  void write(std::string& out, size_t index, size_t level) const {
    const JsonNode& node = nodes_[index];
    char digits[24];
    switch (node.kind) {
      case JsonNode::Kind::Null: out += "null"; break;
      case JsonNode::Kind::True: out += "true"; break;
      case JsonNode::Kind::False: out += "false"; break;
      case JsonNode::Kind::Signed: out.append(digits, std::to_chars(digits, digits + 24, node.signed_value).ptr); break;
      case JsonNode::Kind::Unsigned:
        out.append(digits, std::to_chars(digits, digits + 24, node.unsigned_value).ptr);
        break;
      case JsonNode::Kind::Double: out += format_json_double(node.double_value); break;
      case JsonNode::Kind::String: append_json_string(out, pooled(node.first, node.count)); break;
      case JsonNode::Kind::Array:
      case JsonNode::Kind::Object: write_container(out, node, level); break;
    }
  }

  void write_container(std::string& out, const JsonNode& node, size_t level) const {
    const bool object = node.kind == JsonNode::Kind::Object;
    if (node.count == 0) {
      out += object ? "{}" : "[]";
      return;
    }
    out += object ? '{' : '[';
    for (size_t i = 0; i < node.count; ++i) {
      const JsonMember& member = members_[node.first + i];
      if (i > 0) out += ',';
      out += '\n';
      out.append(2 * (level + 1), ' ');
      if (object) {
        append_json_string(out, pooled(member.key_offset, member.key_length));
        out += ": ";
      }
      write(out, member.node, level + 1);
    }
    out += '\n';
    out.append(2 * level, ' ');
    out += object ? '}' : ']';
  }

  std::vector<JsonNode> nodes_;
  std::string pool_;
  std::vector<JsonMember> members_;
  std::vector<JsonMember> pending_;   // members of the open containers, innermost last
  std::vector<size_t> open_starts_;   // where each open container's members start in `pending_`
  size_t key_offset_ = 0;
  size_t key_length_ = 0;
};

std::string_view trimmed_json_container(std::string_view text) {
  const std::string_view trimmed = trim_unicode_whitespace(text);
  if (trimmed.size() < 2) return {};
  const bool array = trimmed.front() == '[' && trimmed.back() == ']';
  const bool object = trimmed.front() == '{' && trimmed.back() == '}';
  return array || object ? trimmed : std::string_view{};
}

// Exactly one JSON value with only JSON white space around it; numbers beyond double range, invalid
// UTF-8 and more than 127 nested containers are refused.
std::optional<std::string> parse_and_write(std::string_view text, bool write = true) {
  // nlohmann would skip a byte order mark, which is not JSON white space.
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  // nlohmann ends the input at a NUL byte, as at the end of a C string, and would drop what follows. A NUL
  // is never part of a JSON text (inside a string it must be escaped).
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  JsonTreeBuilder builder(text.size());
  if (!nlohmann::json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json, true)) {
    return std::nullopt;
  }
  return write ? builder.write_pretty() : std::string();
}

}  // namespace

TextResult format_json_text(std::string_view text) {
  const std::string_view container = trimmed_json_container(text);
  if (container.empty()) return std::unexpected(std::string("invalid_json"));
  auto pretty = parse_and_write(container);
  if (!pretty) return std::unexpected(std::string("invalid_json"));
  return std::move(*pretty);
}

bool is_json_text(std::string_view text) {
  const std::string_view container = trimmed_json_container(text);
  return !container.empty() && parse_and_write(container, false).has_value();
}

std::optional<std::string> format_any_json_value(std::string_view text) { return parse_and_write(text); }

}  // namespace rararodar
