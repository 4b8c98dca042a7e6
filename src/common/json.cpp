/*
 * Reads JSON text under limits set by the caller and writes JSON values back as text. Reading
 * checks size and byte order mark first, then lets nlohmann's event parser drive a builder that
 * assembles the value and stops at the first broken rule. Writing walks a value recursively and
 * appends to one string, with the layout passed down to nested values. The number and string
 * formatters at the end work on plain values and need no JSON object. The templates serve both the
 * sorted and the insertion-ordered JSON type.
 */
#include "common/json.h"

#include "common/json_writing.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <ranges>
#include <vector>

namespace rararodar {
namespace {

// Builds the value event by event so that depth and duplicate keys are checked while parsing, before a
// hostile document can grow further.
template <typename Json>
class StrictBuilder : public nlohmann::json_sax<Json> {
 public:
  using number_integer_t = typename Json::number_integer_t;
  using number_unsigned_t = typename Json::number_unsigned_t;
  using number_float_t = typename Json::number_float_t;
  using string_t = typename Json::string_t;
  using binary_t = typename Json::binary_t;

  StrictBuilder(Json& root, const JsonReadOptions& options) : root_(root), options_(options) {}

  bool null() override { return put(Json(nullptr)); }
  bool boolean(bool v) override { return put(Json(v)); }
  bool number_integer(number_integer_t v) override { return put(Json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return put(Json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return put(Json(v)); }
  // Copied, not moved: the copy is exactly as long as the text, while the lexer's buffer has grown to up to
  // twice that, and the lexer keeps its buffer for the next token.
  bool string(string_t& v) override { return put(Json(v)); }
  bool binary(binary_t&) override { return fail(JsonReadErrorKind::Syntax, "binary values are not JSON"); }

  bool start_object(std::size_t) override { return open(Json::object()); }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  // The parser reports a key before its value, so the key is kept until place() stores that value.
  // Inside an object the top of the stack is that object, as nested containers have been closed by
  // then.
  bool key(string_t& k) override {
    Json& object = *stack_.back();
    if (options_.refuse_duplicate_keys && object.contains(k)) {
      return fail(JsonReadErrorKind::DuplicateKey, "duplicate key \"" + k + "\"");
    }
    pending_key_ = k;
    return true;
  }

  // Tells trailing content from other syntax errors by the wording of nlohmann's message, so a
  // change of that wording in the library would turn it into a plain syntax error.
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
    std::string what = ex.what();
    if (what.find("; expected end of input") != std::string::npos) {
      return fail(JsonReadErrorKind::TrailingContent,
                  "trailing characters after the JSON value at byte " + std::to_string(position));
    }
    // nlohmann's message starts with "[json.exception.parse_error.101] parse error at ...".
    auto bracket = what.find("] ");
    return fail(JsonReadErrorKind::Syntax, bracket == std::string::npos ? what : what.substr(bracket + 2));
  }

  const std::optional<JsonReadError>& error() const { return error_; }

 private:
  // Keeps the first error. The false it returns travels back through the handler and makes the
  // parser stop.
  bool fail(JsonReadErrorKind kind, std::string message) {
    if (!error_) error_ = JsonReadError{kind, std::move(message)};
    return false;
  }

  // Stores a value as the root, as the next array element or under the pending key, and returns
  // where it now lives. Adding to a parent may move its earlier children in memory, but those are
  // closed and no longer on the stack, so the pointers kept there stay valid. With duplicate keys
  // allowed, the later value replaces the earlier one.
  Json* place(Json&& value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& parent = *stack_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    Json& slot = parent[pending_key_];
    slot = std::move(value);
    return &slot;
  }

  bool put(Json&& value) {
    place(std::move(value));
    return true;
  }

  bool open(Json&& container) {
    // Checked before the container is stored. With max_depth 2, "[[1]]" passes, while a third "["
    // makes 2 + 1 > 2 and fails; plain values do not count as a level.
    if (stack_.size() + 1 > options_.max_depth) {
      return fail(JsonReadErrorKind::TooDeep,
                  "more than " + std::to_string(options_.max_depth) + " nested arrays and objects");
    }
    stack_.push_back(place(std::move(container)));
    return true;
  }

  bool close() {
    stack_.pop_back();
    return true;
  }

  Json& root_;
  const JsonReadOptions& options_;
  // The containers still open, outermost first; empty before the root is stored and for a root
  // that is a plain value.
  std::vector<Json*> stack_;
  string_t pending_key_;
  std::optional<JsonReadError> error_;
};

template <typename Json>
[[nodiscard]] std::expected<Json, JsonReadError> read_strict(std::string_view text, const JsonReadOptions& options) {
  // Comes before any parsing, so an oversized document costs no building work.
  if (text.size() > options.max_bytes) {
    return std::unexpected(JsonReadError{JsonReadErrorKind::TooLarge,
                                         "document of " + std::to_string(text.size()) + " bytes exceeds the limit of " +
                                             std::to_string(options.max_bytes) + " bytes"});
  }
  // Refused here to give it an error kind of its own.
  if (text.starts_with("\xEF\xBB\xBF")) {
    return std::unexpected(JsonReadError{JsonReadErrorKind::ByteOrderMark, "document starts with a byte order mark"});
  }
  Json root;
  StrictBuilder<Json> builder(root, options);
  // The last argument makes the parser demand the end of input after the value, which is what
  // brings trailing content to parse_error.
  bool ok = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json, true);
  if (!ok || builder.error()) {
    if (builder.error()) return std::unexpected(*builder.error());
    return std::unexpected(JsonReadError{JsonReadErrorKind::Syntax, "invalid JSON"});
  }
  // The parser takes a NUL byte for the end of the input, so a value it accepted ends before any NUL.
  // Bytes are counted from 1, as in the parser's own messages.
  if (auto nul = text.find('\0'); nul != std::string_view::npos) {
    return std::unexpected(JsonReadError{JsonReadErrorKind::TrailingContent,
                                         "trailing characters after the JSON value at byte " + std::to_string(nul + 1)});
  }
  return root;
}

// Recurses once per nesting level, so stack use grows with the depth of the value. Signed,
// unsigned and floating numbers are fetched as their own types, which keeps large unsigned values
// from being squeezed into a signed one.
template <typename Json>
void write_value(std::string& out, const Json& value, JsonLayout layout) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: out += "null"; break;
    case nlohmann::json::value_t::boolean: write_json_value(out, value.template get<bool>()); break;
    case nlohmann::json::value_t::number_integer: write_json_value(out, value.template get<int64_t>()); break;
    case nlohmann::json::value_t::number_unsigned: write_json_value(out, value.template get<uint64_t>()); break;
    case nlohmann::json::value_t::number_float: write_json_value(out, value.template get<double>()); break;
    case nlohmann::json::value_t::string: write_json_value(out, value.template get_ref<const std::string&>()); break;
    case nlohmann::json::value_t::array:
      write_json_array(out, value, layout, [](std::string& text, const Json& element, JsonLayout inner) {
        write_value(text, element, inner);
      });
      break;
    case nlohmann::json::value_t::object: {
      JsonObjectWriter object(out, layout);
      for (auto it = value.begin(); it != value.end(); ++it) {
        write_value(object.key(it.key()), it.value(), object.member_layout());
      }
      object.close();
      break;
    }
    case nlohmann::json::value_t::binary:
      // No JSON text holds one: writing it as anything would lose what it holds.
      throw nlohmann::json::type_error::create(317, "a binary value has no JSON text", nullptr);
    case nlohmann::json::value_t::discarded: out += "null"; break;
  }
}

template <typename Json>
std::string write(const Json& value, JsonLayout layout, bool final_line_feed) {
  std::string out;
  write_value(out, value, layout);
  if (final_line_feed) out.push_back('\n');
  return out;
}

}  // namespace

std::expected<nlohmann::json, JsonReadError> read_json(std::string_view text, const JsonReadOptions& options) {
  return read_strict<nlohmann::json>(text, options);
}

std::expected<nlohmann::ordered_json, JsonReadError> read_ordered_json(std::string_view text,
                                                                      const JsonReadOptions& options) {
  return read_strict<nlohmann::ordered_json>(text, options);
}

std::string describe(const JsonReadError& error) { return error.message; }

void write_json_value(std::string& out, const nlohmann::json& value, JsonLayout layout) {
  write_value(out, value, layout);
}
void write_json_value(std::string& out, const nlohmann::ordered_json& value, JsonLayout layout) {
  write_value(out, value, layout);
}

std::string write_json_pretty(const nlohmann::json& value, bool final_line_feed) {
  return write(value, pretty_json, final_line_feed);
}
std::string write_json_pretty(const nlohmann::ordered_json& value, bool final_line_feed) {
  return write(value, pretty_json, final_line_feed);
}
// expected_bytes just reserves memory: a low guess costs reallocation and does not cut the text.
std::string write_json_pretty_array(std::span<const nlohmann::json> elements, size_t expected_bytes) {
  std::string out;
  out.reserve(expected_bytes);
  write_json_array(out, elements, pretty_json, [](std::string& text, const nlohmann::json& element, JsonLayout inner) {
    write_value(text, element, inner);
  });
  return out;
}
// Each element is made inside the writing callback and dropped once its text is appended, so the
// elements need not be in memory together.
std::string write_json_pretty_array(size_t count, size_t expected_bytes,
                                    const std::function<nlohmann::json(size_t index)>& element_at) {
  std::string out;
  out.reserve(expected_bytes);
  write_json_array(
      out, std::views::iota(size_t{0}, count), pretty_json,
      [&](std::string& text, size_t index, JsonLayout inner) { write_value(text, element_at(index), inner); });
  return out;
}
std::string write_json_compact(const nlohmann::json& value) { return write(value, JsonLayout{}, false); }
std::string write_json_compact(const nlohmann::ordered_json& value) { return write(value, JsonLayout{}, false); }

// Takes the shortest digits that read back as the same double and places the decimal point itself.
// Magnitudes from 1e-5 up to but not including 1e16 are written in plain notation, others with an
// exponent. Plain results carry a decimal point even for whole numbers, so they still read as
// floating point.
std::string format_json_double(double value) {
  // JSON has no text for infinity or NaN.
  if (!std::isfinite(value)) return "null";
  // Zero lies below the plain range and would otherwise come out as "0e0"; the sign of negative
  // zero is kept.
  if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";

  // Shortest round-trip digits and exponent: "d.ddde±x".
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string sci(buf, end);
  bool negative = sci.front() == '-';
  if (negative) sci.erase(0, 1);
  auto e = sci.find('e');
  std::string digits = sci.substr(0, e);
  std::erase(digits, '.');
  // Reading the exponent as an integer drops the plus sign and leading zeros that to_chars writes,
  // as in "e+03".
  int exponent = std::atoi(sci.c_str() + e + 1);

  std::string out = negative ? "-" : "";
  double magnitude = std::fabs(value);
  if (magnitude >= 1e-5 && magnitude < 1e16) {
    int point = exponent + 1;  // digits before the decimal point
    // 0.00125 has digits "125" and exponent -3, so point is -2 and two zeros go in after "0.".
    if (point <= 0) {
      out += "0.";
      out.append(static_cast<size_t>(-point), '0');
      out += digits;
    } else if (static_cast<size_t>(point) >= digits.size()) {
      // 1500 has digits "15" and point 4, so two zeros are added and then ".0".
      out += digits;
      out.append(static_cast<size_t>(point) - digits.size(), '0');
      out += ".0";
    } else {
      // 12.5 has digits "125" and point 2, which splits them into "12" and "5".
      out += digits.substr(0, static_cast<size_t>(point));
      out.push_back('.');
      out += digits.substr(static_cast<size_t>(point));
    }
    return out;
  }
  // Exponent form: 1.5e-7 gives "1.5e-7", and 1e16 gives "1e16" with no decimal point, as there is
  // a single digit.
  out.push_back(digits[0]);
  if (digits.size() > 1) {
    out.push_back('.');
    out += digits.substr(1);
  }
  out += "e" + std::to_string(exponent);
  return out;
}

namespace {

// Whether any of the 8 bytes is below 0x20, '"' or '\\' (the bytes a JSON string escapes).
bool word_needs_escape(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHighs = 0x8080808080808080ULL;
  // Subtracting 1 from a zero byte borrows and sets its high bit, while ~v rules out bytes whose
  // high bit was set already. A borrow can mark a neighbour wrongly, but just after a real hit, so
  // the yes or no answer is exact.
  auto has_zero = [](uint64_t v) { return ((v - kOnes) & ~v & kHighs) != 0; };
  // The same trick with 0x20: a line feed, 0x0A, wraps to 0xEA and is caught, while 'A', 0x41,
  // becomes 0x21 and is not. UTF-8 bytes from 0x80 up are masked out and pass.
  const bool below_space = ((word - kOnes * 0x20) & ~word & kHighs) != 0;
  return below_space || has_zero(word ^ (kOnes * '"')) || has_zero(word ^ (kOnes * '\\'));
}

}  // namespace

// Appends the text in quotes with JSON escapes. Bytes from 0x80 up are copied as they are, without
// a check that they form valid UTF-8.
void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  size_t plain_from = 0;  // plain runs are copied whole
  for (size_t i = 0; i < text.size(); ++i) {
    // Long plain runs are passed over eight bytes at a time.
    while (i + 8 <= text.size()) {
      uint64_t word;
      // memcpy allows a read from any alignment.
      std::memcpy(&word, text.data() + i, sizeof word);
      if (word_needs_escape(word)) break;
      i += 8;
    }
    // The skip above can land exactly on the end, where text[i] would be out of range.
    if (i == text.size()) break;
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    // Flushes the plain run before this byte; the next run starts after it, since the escape
    // stands in its place.
    out.append(text.substr(plain_from, i - plain_from));
    plain_from = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", c);
        out += escape;
      }
    }
  }
  // The run after the last escape, or the whole text when nothing was escaped.
  out.append(text.substr(plain_from));
  out += '"';
}

}  // namespace rararodar
