#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace rararodar {

enum class JsonReadErrorKind {
  TooLarge,         // more bytes than the reader allows; checked before parsing
  ByteOrderMark,    // the text starts with U+FEFF
  Syntax,           // not JSON (includes invalid UTF-8 inside strings)
  TooDeep,          // more nested arrays and objects than allowed
  DuplicateKey,     // an object names one key twice (only when the reader refuses them)
  TrailingContent,  // anything but ASCII white space after the value
};

struct JsonReadError {
  JsonReadErrorKind kind;
  std::string message;  // clear English text naming the fault and, where known, the byte offset
};

struct JsonReadOptions {
  size_t max_bytes = 1 << 20;
  // Most nested containers accepted: 127 means a 128th nested array or object is refused.
  size_t max_depth = 127;
  bool refuse_duplicate_keys = false;
};

// Strict readers. `read_json` keeps object keys in ascending byte order (nlohmann::json),
// `read_ordered_json` keeps them as written.
[[nodiscard]] std::expected<nlohmann::json, JsonReadError> read_json(std::string_view text, const JsonReadOptions& options);
[[nodiscard]] std::expected<nlohmann::ordered_json, JsonReadError> read_ordered_json(std::string_view text,
                                                                      const JsonReadOptions& options);

std::string describe(const JsonReadError& error);

// Writers. Pretty output indents by two spaces; `nlohmann::json` objects come out with keys in ascending
// byte order, `ordered_json` ones in their declared order. Strings keep non-ASCII characters as UTF-8.
// Integers are written exactly; other numbers in the shortest form that reads back as the same double.
std::string write_json_pretty(const nlohmann::json& value, bool final_line_feed = false);
std::string write_json_pretty(const nlohmann::ordered_json& value, bool final_line_feed = false);
// The pretty text of an array of these elements, as write_json_pretty gives it, without first copying them
// into one array value; `expected_bytes` is reserved for the text.
std::string write_json_pretty_array(std::span<const nlohmann::json> elements, size_t expected_bytes = 0);
// The same for `count` elements, each made by `element_at(index)` only as it is written.
std::string write_json_pretty_array(size_t count, size_t expected_bytes,
                                    const std::function<nlohmann::json(size_t index)>& element_at);
std::string write_json_compact(const nlohmann::json& value);
std::string write_json_compact(const nlohmann::ordered_json& value);

// Appends `text` as a JSON string: quotes, backslashes and control characters escaped, everything else as is.
void append_json_string(std::string& out, std::string_view text);

// A finite double in its shortest round-trip form: plain decimal with at least one digit after the point
// when 1e-5 <= |v| < 1e16 (1.0, 0.001), otherwise scientific with a lower-case e and no plus sign
// (1e16, 1.5e-7, 1.2345678901234568e22). Zero is "0.0". Non-finite values give "null".
std::string format_json_double(double value);

}  // namespace rararodar
