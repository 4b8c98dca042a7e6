/*
 * Reads JSON text straight into typed values and records, without building a document tree first.
 * The reader keeps one cursor, `pos_`, into the text, and its methods skip leading white space,
 * check the next byte and move the cursor past what they accept. Failures come back as results
 * carrying a kind and a message, and gain a field path as they pass out through enclosing records.
 * Record parsing starts from a list of declared fields, which becomes a shape with bit masks;
 * `read_record` then matches array positions or object keys to that shape and calls back to read
 * the value under the cursor.
 */
#include "common/json_record.h"

#include "common/ascii.h"
#include "common/try.h"
#include "common/utf.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace rararodar {

std::unexpected<JsonRecordError> json_record_error(JsonRecordErrorKind kind, std::string message) {
  return std::unexpected(JsonRecordError{kind, std::move(message)});
}

// Called from the innermost field outwards, so the path grows at its front. An inner path that
// starts with an index joins without a dot: `a` before `[2].b` gives `a[2].b`, while `a` before
// `b` gives `a.b`.
JsonRecordError in_field(std::string_view key, JsonRecordError error) {
  std::string path(key);
  if (!error.path.empty() && error.path.front() != '[') path.push_back('.');
  error.path = path + error.path;
  return error;
}

std::string describe(const JsonRecordError& error) {
  return error.path.empty() ? error.message : error.message + " (in `" + error.path + "`)";
}

namespace {

// JSON allows just these four characters between tokens. std::isspace would also let through form
// feeds and vertical tabs, and depends on the locale.
bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string at(size_t pos) { return " at byte " + std::to_string(pos); }

}  // namespace

void JsonRecordReader::skip_whitespace() {
  while (pos_ < text_.size() && is_json_space(text_[pos_])) ++pos_;
}

// Returns '\0' at the end of the text and does not consume the character it returns. White space
// is consumed, though, so `pos_` afterwards marks the first byte of the next token, which callers
// use for error offsets and slices.
char JsonRecordReader::peek() {
  skip_whitespace();
  return pos_ < text_.size() ? text_[pos_] : '\0';
}

// On failure the cursor stays on the offending byte. Text that simply stops is reported as
// UnexpectedEnd, so a caller can tell a cut-off input from a malformed one.
JsonRecordResult<void> JsonRecordReader::expect(char c) {
  skip_whitespace();
  if (pos_ >= text_.size())
    return json_record_error(JsonRecordErrorKind::UnexpectedEnd, std::string("expected '") + c + "'");
  if (text_[pos_] != c)
    return json_record_error(JsonRecordErrorKind::Syntax, std::string("expected '") + c + "'" + at(pos_));
  ++pos_;
  return {};
}

// Takes one nesting level from the reader. After reading the matching bracket the caller has to
// give the level back with `close_level`, or later siblings would run out of depth.
JsonRecordResult<void> JsonRecordReader::open(char bracket) {
  RARARODAR_TRY(expect(bracket));
  if (depth_left_ == 0) return json_record_error(JsonRecordErrorKind::TooDeep, "nesting too deep" + at(pos_));
  --depth_left_;
  return {};
}

// Meant for after the outermost value: the value readers stop right behind their token and don't
// look at what follows, so without this call `1 x` would read as 1.
JsonRecordResult<void> JsonRecordReader::finish() {
  skip_whitespace();
  if (pos_ != text_.size())
    return json_record_error(JsonRecordErrorKind::TrailingCharacters, "trailing characters" + at(pos_));
  return {};
}

// Returns the decoded content, not the raw text. A value that is no string at all is InvalidType,
// while damage inside a string is Syntax or UnexpectedEnd.
JsonRecordResult<std::string> JsonRecordReader::read_string() {
  skip_whitespace();
  if (pos_ >= text_.size()) return json_record_error(JsonRecordErrorKind::UnexpectedEnd, "expected a string");
  if (text_[pos_] != '"') return json_record_error(JsonRecordErrorKind::InvalidType, "expected a string" + at(pos_));
  ++pos_;
  std::string out;
  while (true) {
    if (pos_ >= text_.size()) return json_record_error(JsonRecordErrorKind::UnexpectedEnd, "unterminated string");
    const auto c = static_cast<unsigned char>(text_[pos_]);
    if (c == '"') {
      ++pos_;
      return out;
    }
    // JSON requires control characters to be escaped, so a raw line feed or tab inside the quotes
    // is refused.
    if (c < 0x20) return json_record_error(JsonRecordErrorKind::Syntax, "control character in string" + at(pos_));
    if (c != '\\') {
      if (c < 0x80) {
        out.push_back(static_cast<char>(c));
        ++pos_;
        continue;
      }
      // The sequence is validated but copied byte for byte, so the output stays UTF-8 and the
      // cursor moves by the whole character rather than one byte.
      auto decoded = decode_utf8_at(text_, pos_);
      if (!decoded) return json_record_error(JsonRecordErrorKind::Syntax, "invalid UTF-8" + at(pos_));
      out.append(text_.substr(pos_, decoded->length));
      pos_ += decoded->length;
      continue;
    }
    if (pos_ + 1 >= text_.size()) return json_record_error(JsonRecordErrorKind::UnexpectedEnd, "unterminated escape");
    const char e = text_[pos_ + 1];
    pos_ += 2;
    switch (e) {
      case '"': out.push_back('"'); continue;
      case '\\': out.push_back('\\'); continue;
      case '/': out.push_back('/'); continue;
      case 'b': out.push_back('\b'); continue;
      case 'f': out.push_back('\f'); continue;
      case 'n': out.push_back('\n'); continue;
      case 'r': out.push_back('\r'); continue;
      case 't': out.push_back('\t'); continue;
      case 'u': break;
      default: return json_record_error(JsonRecordErrorKind::Syntax, "invalid escape" + at(pos_ - 2));
    }
    auto read_unit = [&]() -> JsonRecordResult<char32_t> {
      if (pos_ + 4 > text_.size()) return json_record_error(JsonRecordErrorKind::UnexpectedEnd, "short \\u escape");
      char32_t unit = 0;
      for (size_t i = 0; i < 4; ++i) {
        const int v = hex_digit_value(text_[pos_ + i]);
        if (v < 0) return json_record_error(JsonRecordErrorKind::Syntax, "invalid \\u escape" + at(pos_));
        unit = unit * 16 + static_cast<char32_t>(v);
      }
      pos_ += 4;
      return unit;
    };
    char32_t code_point = RARARODAR_TRY(read_unit());
    // A low surrogate may only appear as the second half of a pair, so meeting one first is an
    // error. With the checks below, no surrogate ever reaches `append_utf8`.
    if (code_point >= 0xDC00 && code_point <= 0xDFFF) {
      return json_record_error(JsonRecordErrorKind::Syntax, "lone surrogate" + at(pos_));
    }
    if (code_point >= 0xD800 && code_point <= 0xDBFF) {
      if (pos_ + 2 > text_.size() || text_[pos_] != '\\' || text_[pos_ + 1] != 'u') {
        return json_record_error(JsonRecordErrorKind::Syntax, "lone surrogate" + at(pos_));
      }
      pos_ += 2;
      auto low = RARARODAR_TRY(read_unit());
      if (low < 0xDC00 || low > 0xDFFF)
        return json_record_error(JsonRecordErrorKind::Syntax, "lone surrogate" + at(pos_));
      code_point = 0x10000 + ((code_point - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(out, code_point);
  }
}

// Checks the JSON number grammar and splits the token without computing a value. `digits` is a
// view of the integer part alone, without sign, fraction or exponent: `-12.5e3` gives negative,
// `12` and not integral. Callers needing the full number slice it from the text themselves.
JsonRecordResult<JsonRecordReader::NumberToken> JsonRecordReader::read_number_token() {
  skip_whitespace();
  if (pos_ >= text_.size()) return json_record_error(JsonRecordErrorKind::UnexpectedEnd, "expected a number");
  const size_t start = pos_;
  NumberToken token{false, {}, true};
  if (text_[pos_] == '-') {
    token.negative = true;
    ++pos_;
  }
  if (pos_ >= text_.size()) return json_record_error(JsonRecordErrorKind::UnexpectedEnd, "expected digits");
  if (!is_ascii_digit(text_[pos_])) {
    // If the cursor has not moved, there was no minus sign and the value is of another type. After
    // a minus the text had begun a number, so `-x` is a syntax error instead.
    return json_record_error(start == pos_ ? JsonRecordErrorKind::InvalidType : JsonRecordErrorKind::Syntax,
                             "expected a number" + at(start));
  }
  const size_t digits_from = pos_;
  // A zero must be the whole integer part: `0` and `0.5` pass, `012` does not.
  if (text_[pos_] == '0') {
    ++pos_;
    if (pos_ < text_.size() && is_ascii_digit(text_[pos_])) {
      return json_record_error(JsonRecordErrorKind::Syntax, "leading zero" + at(digits_from));
    }
  } else {
    while (pos_ < text_.size() && is_ascii_digit(text_[pos_])) ++pos_;
  }
  token.digits = text_.substr(digits_from, pos_ - digits_from);
  if (pos_ < text_.size() && text_[pos_] == '.') {
    token.integral = false;
    ++pos_;
    if (pos_ >= text_.size() || !is_ascii_digit(text_[pos_]))
      return json_record_error(JsonRecordErrorKind::Syntax, "bad fraction" + at(pos_));
    while (pos_ < text_.size() && is_ascii_digit(text_[pos_])) ++pos_;
  }
  if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    token.integral = false;
    ++pos_;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    if (pos_ >= text_.size() || !is_ascii_digit(text_[pos_]))
      return json_record_error(JsonRecordErrorKind::Syntax, "bad exponent" + at(pos_));
    while (pos_ < text_.size() && is_ascii_digit(text_[pos_])) ++pos_;
  }
  return token;
}

// Decides by spelling, not by value: `1.0` and `1e3` are refused although they are whole numbers,
// and so is `-0`.
JsonRecordResult<JsonRecordReader::NumberToken> JsonRecordReader::read_integer_token() {
  const char c = peek();
  // '\0' is let through so that `read_number_token` can report the end of the text as
  // UnexpectedEnd rather than as a wrong type.
  if (c != '\0' && c != '-' && !is_ascii_digit(c))
    return json_record_error(JsonRecordErrorKind::InvalidType, "expected an integer" + at(pos_));
  const size_t start = pos_;
  auto token = RARARODAR_TRY(read_number_token());
  if (!token.integral) return json_record_error(JsonRecordErrorKind::InvalidType, "expected an integer" + at(start));
  if (token.negative && token.digits == "0")
    return json_record_error(JsonRecordErrorKind::InvalidType, "minus zero" + at(start));
  return token;
}

JsonRecordResult<uint64_t> JsonRecordReader::read_u64() {
  auto token = RARARODAR_TRY(read_integer_token());
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(token.digits.data(), token.digits.data() + token.digits.size(), value);
  // Checked before the sign, so the kind depends on the magnitude: `-5` is InvalidValue, but
  // `-99999999999999999999` is InvalidType because its digits don't fit in 64 bits.
  if (ec != std::errc() || end != token.digits.data() + token.digits.size()) {
    return json_record_error(JsonRecordErrorKind::InvalidType, "integer out of 64 bits" + at(pos_));
  }
  if (token.negative) return json_record_error(JsonRecordErrorKind::InvalidValue, "negative integer" + at(pos_));
  return value;
}

JsonRecordResult<uint32_t> JsonRecordReader::read_u32() {
  auto value = RARARODAR_TRY(read_u64());
  if (value > std::numeric_limits<uint32_t>::max())
    return json_record_error(JsonRecordErrorKind::InvalidValue, "above u32" + at(pos_));
  return static_cast<uint32_t>(value);
}

JsonRecordResult<int32_t> JsonRecordReader::read_i32() {
  auto token = RARARODAR_TRY(read_integer_token());
  uint64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(token.digits.data(), token.digits.data() + token.digits.size(), magnitude);
  if (ec != std::errc() || end != token.digits.data() + token.digits.size()) {
    return json_record_error(JsonRecordErrorKind::InvalidType, "integer out of 64 bits" + at(pos_));
  }
  // The negative side reaches one further than the positive: `-2147483648` is accepted,
  // `2147483648` is not.
  const uint64_t limit = token.negative ? 2147483648ULL : 2147483647ULL;
  if (magnitude > limit) return json_record_error(JsonRecordErrorKind::InvalidValue, "outside i32" + at(pos_));
  // The magnitude is negated as a 64-bit number and narrowed afterwards, because 2147483648 has no
  // positive int32_t form.
  return token.negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
}

JsonRecordResult<double> JsonRecordReader::read_f64() {
  const char c = peek();
  if (c != '\0' && c != '-' && !is_ascii_digit(c))
    return json_record_error(JsonRecordErrorKind::InvalidType, "expected a number" + at(pos_));
  const size_t start = pos_;
  auto token = RARARODAR_TRY(read_number_token());
  // The token was checked against the JSON grammar first, since from_chars by itself also accepts
  // spellings such as `inf` and `nan`. The slice includes the sign, fraction and exponent that
  // `digits` lacks.
  const std::string_view number = text_.substr(start, pos_ - start);
  double value = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  // from_chars gives this same code for numbers too large and too small and leaves `value`
  // unchanged, so the exponent's sign tells them apart. `1e-400` becomes 0.0 and `-1e-400` becomes
  // -0.0, while `1e400` falls through to the error below.
  if (ec == std::errc::result_out_of_range) {
    const size_t exponent = number.find_first_of("eE");
    if (exponent != std::string_view::npos && exponent + 1 < number.size() && number[exponent + 1] == '-') {
      return token.negative ? -0.0 : 0.0;
    }
  }
  if (ec != std::errc() || end != number.data() + number.size() || !std::isfinite(value)) {
    return json_record_error(JsonRecordErrorKind::InvalidValue, "number out of range" + at(start));
  }
  return value;
}

// Expects the cursor on the literal's first letter, so callers peek first. The byte after the
// literal is not examined; in `nullx` the `x` is left for the next read to refuse.
JsonRecordResult<void> JsonRecordReader::read_literal(std::string_view literal) {
  if (text_.substr(pos_, literal.size()) == literal) {
    pos_ += literal.size();
    return {};
  }
  // A remainder that is a proper start of the literal counts as cut off: `tru` at the end of the
  // text is UnexpectedEnd, `trux` is Syntax.
  if (text_.size() - pos_ < literal.size() && literal.starts_with(text_.substr(pos_))) {
    return json_record_error(JsonRecordErrorKind::UnexpectedEnd, "truncated literal");
  }
  return json_record_error(JsonRecordErrorKind::Syntax, "invalid literal" + at(pos_));
}

JsonRecordResult<bool> JsonRecordReader::read_bool() {
  const char c = peek();
  if (c == '\0') return json_record_error(JsonRecordErrorKind::UnexpectedEnd, "expected a boolean");
  if (c == 't') {
    RARARODAR_TRY(read_literal("true"));
    return true;
  }
  if (c == 'f') {
    RARARODAR_TRY(read_literal("false"));
    return false;
  }
  return json_record_error(JsonRecordErrorKind::InvalidType, "expected a boolean" + at(pos_));
}

JsonRecordResult<void> JsonRecordReader::read_null() {
  const char c = peek();
  if (c == '\0') return json_record_error(JsonRecordErrorKind::UnexpectedEnd, "expected null");
  if (c != 'n') return json_record_error(JsonRecordErrorKind::InvalidType, "expected null" + at(pos_));
  return read_literal("null");
}

// Returns false with the value still unread, so the caller can go on to read it normally. Anything
// starting with `n` has to be `null`; otherwise this is an error, not false.
JsonRecordResult<bool> JsonRecordReader::take_null() {
  if (peek() != 'n') return false;
  RARARODAR_TRY(read_literal("null"));
  return true;
}

JsonRecordResult<std::vector<std::string>> JsonRecordReader::read_string_list() {
  return read_list<std::string>(*this, [](JsonRecordReader& reader) { return reader.read_string(); });
}

// Expects an array of numbers from 0 to 255, one for each byte, not a string.
JsonRecordResult<std::vector<std::byte>> JsonRecordReader::read_byte_list() {
  return read_list<std::byte>(*this, [](JsonRecordReader& reader) -> JsonRecordResult<std::byte> {
    auto value = RARARODAR_TRY(reader.read_u64());
    if (value > 255) return json_record_error(JsonRecordErrorKind::InvalidValue, "byte above 255" + at(reader.pos_));
    return static_cast<std::byte>(value);
  });
}

// Ignores the reader's depth limit; `read_record` uses it to pass over the values of undeclared
// keys.
JsonRecordResult<void> JsonRecordReader::skip_value() { return skip(false); }

JsonRecordResult<void> JsonRecordReader::skip_value_within_depth() { return skip(true); }

// Returns the value exactly as written, inner white space included, after checking its syntax. The
// result is a view into the reader's text and not a copy.
JsonRecordResult<std::string_view> JsonRecordReader::read_value_text() {
  skip_whitespace();
  const size_t start = pos_;
  RARARODAR_TRY(skip(true));
  return text_.substr(start, pos_ - start);
}

// Validates one whole value while discarding it. Nesting is tracked in a vector instead of by
// recursion, so deep input uses heap memory and not the call stack. Repeated keys inside skipped
// objects are not noticed.
JsonRecordResult<void> JsonRecordReader::skip(bool depth_limited) {
  // Only the kinds of open brackets are kept, so any depth that fits in the text is skipped.
  std::vector<char> open_brackets;
  auto read_key_and_colon = [&]() -> JsonRecordResult<void> {
    const char c = peek();
    if (c == '\0') return json_record_error(JsonRecordErrorKind::UnexpectedEnd, "object ends early");
    if (c != '"') return json_record_error(JsonRecordErrorKind::Syntax, "expected a key" + at(pos_));
    RARARODAR_TRY(read_string());
    return expect(':');
  };
  while (true) {
    const char c = peek();
    if (c == '\0') return json_record_error(JsonRecordErrorKind::UnexpectedEnd, "value ends early");
    bool value_done = true;
    if (c == '{' || c == '[') {
      // `depth_left_` itself is not changed here, so the brackets opened by this call are added to
      // the comparison. With two levels left, `[[` passes and a third bracket is refused, even if
      // it opens an empty array.
      if (depth_limited && open_brackets.size() + 1 > depth_left_) {
        return json_record_error(JsonRecordErrorKind::TooDeep, "nesting too deep" + at(pos_));
      }
      ++pos_;
      const char closing = c == '{' ? '}' : ']';
      // An empty container is complete at once and never goes on the stack. A non-empty one is
      // pushed, and the outer loop then reads its first element; for an object the key has to be
      // consumed first.
      if (peek() == closing) {
        ++pos_;
      } else {
        open_brackets.push_back(c);
        value_done = false;
        if (c == '{') {
          RARARODAR_TRY(read_key_and_colon());
        }
      }
    } else if (c == '"') {
      RARARODAR_TRY(read_string());
    } else if (c == 't' || c == 'f') {
      RARARODAR_TRY(read_bool());
    } else if (c == 'n') {
      RARARODAR_TRY(read_null());
    } else if (c == '-' || is_ascii_digit(c)) {
      RARARODAR_TRY(read_number_token());
    } else {
      return json_record_error(JsonRecordErrorKind::Syntax, "expected a value" + at(pos_));
    }
    if (!value_done) continue;
    // A finished value may also finish the containers around it, so closing brackets are popped
    // until a comma asks for another value or nothing is open. In `[1,[2]]`, the `2` is followed
    // by two pops and then the return. A trailing comma as in `[1,]` fails in the outer loop,
    // where `]` is no value.
    while (true) {
      if (open_brackets.empty()) return {};
      const char next = peek();
      const char closing = open_brackets.back() == '{' ? '}' : ']';
      if (next == ',') {
        ++pos_;
        if (open_brackets.back() == '{') {
          RARARODAR_TRY(read_key_and_colon());
        }
        break;
      }
      if (next == closing) {
        ++pos_;
        open_brackets.pop_back();
        continue;
      }
      if (next == '\0') return json_record_error(JsonRecordErrorKind::UnexpectedEnd, "value ends early");
      return json_record_error(JsonRecordErrorKind::Syntax, "expected ',' or a closing bracket" + at(pos_));
    }
  }
}

JsonRecordResult<void> read_optional_string(JsonRecordReader& reader, std::optional<std::string>& target) {
  return read_nullable(reader, target, [](JsonRecordReader& r) { return r.read_string(); });
}

// Accepts a record as an array in key order or as an object with keys in any order. `field(i)`
// must consume exactly one value, the one for `shape.keys[i]`. The object form keeps one bit for
// each key in a uint64_t, so a shape may have no more than 64 keys.
JsonRecordResult<void> read_record(JsonRecordReader& reader, const JsonRecordShape& shape,
                                   const std::function<JsonRecordResult<void>(size_t)>& field) {
  const char first = reader.peek();
  if (first == '\0')
    return json_record_error(JsonRecordErrorKind::UnexpectedEnd, std::string(shape.name) + " expected");
  if (first == '[' && !shape.object_form_only) {
    RARARODAR_TRY(reader.open('['));
    // Array form goes by length alone and does not consult `optional_mask`. With three keys and a
    // minimum of two, `[1,2]` passes and `[1]` is InvalidLength.
    const size_t needed = shape.min_array_elements.value_or(shape.keys.size());
    size_t count = 0;
    if (reader.peek() == ']') {
      RARARODAR_TRY(reader.expect(']'));
    } else {
      while (true) {
        // Tested before the callback runs, so `count` is always a valid index into the keys.
        if (count == shape.keys.size()) {
          return json_record_error(JsonRecordErrorKind::TrailingCharacters,
                                   std::string(shape.name) + " has too many elements");
        }
        if (auto ok = field(count); !ok) return std::unexpected(in_field(shape.keys[count], std::move(ok.error())));
        ++count;
        if (reader.peek() == ',') {
          RARARODAR_TRY(reader.expect(','));
          continue;
        }
        RARARODAR_TRY(reader.expect(']'));
        break;
      }
    }
    reader.close_level();
    if (count < needed) {
      return json_record_error(
          JsonRecordErrorKind::InvalidLength,
          std::string(shape.name) + " has " + std::to_string(count) + " elements, expected " + std::to_string(needed));
    }
    return {};
  }
  if (first != '{') return json_record_error(JsonRecordErrorKind::InvalidType, std::string(shape.name) + " expected");
  RARARODAR_TRY(reader.open('{'));
  uint64_t seen = 0;
  if (reader.peek() == '}') {
    RARARODAR_TRY(reader.expect('}'));
  } else {
    while (true) {
      // Also reached after a comma, so `{"a":1,}` is refused here: a closing brace is no key.
      if (reader.peek() != '"') {
        if (reader.peek() == '\0') return json_record_error(JsonRecordErrorKind::UnexpectedEnd, "object ends early");
        return json_record_error(JsonRecordErrorKind::Syntax, "expected a key");
      }
      auto key = RARARODAR_TRY(reader.read_string());
      // An index equal to the number of keys stands for a key that the shape does not declare.
      size_t index = shape.keys.size();
      for (size_t i = 0; i < shape.keys.size(); ++i) {
        if (shape.keys[i] == key) index = i;
      }
      // The range test comes first because an undeclared key has no bit to shift to. Only declared
      // keys are checked for repeats; undeclared ones may recur when they are being skipped.
      if (index < shape.keys.size() && (seen & (uint64_t{1} << index))) {
        return std::unexpected(
            in_field(key, JsonRecordError{JsonRecordErrorKind::DuplicateField, "duplicate field `" + key + "`"}));
      }
      if (index == shape.keys.size() && !shape.skip_unknown_keys) {
        return std::unexpected(
            in_field(key, JsonRecordError{JsonRecordErrorKind::UnknownField,
                                          "unknown field `" + key + "` in " + std::string(shape.name)}));
      }
      RARARODAR_TRY(reader.expect(':'));
      if (index == shape.keys.size()) {
        RARARODAR_TRY(reader.skip_value());
      } else {
        seen |= uint64_t{1} << index;
        if (auto ok = field(index); !ok) return std::unexpected(in_field(shape.keys[index], std::move(ok.error())));
      }
      if (reader.peek() == ',') {
        RARARODAR_TRY(reader.expect(','));
        continue;
      }
      RARARODAR_TRY(reader.expect('}'));
      break;
    }
  }
  reader.close_level();
  // Reports the first absent key in declared order. With keys a, b, c, optional mask 0b010 and
  // seen 0b001, b is excused and c (0b100) is missing.
  for (size_t i = 0; i < shape.keys.size(); ++i) {
    const uint64_t bit = uint64_t{1} << i;
    if (!(seen & bit) && !(shape.optional_mask & bit)) {
      return std::unexpected(in_field(
          shape.keys[i],
          JsonRecordError{JsonRecordErrorKind::MissingField, "missing field `" + std::string(shape.keys[i]) + "`"}));
    }
  }
  return {};
}

JsonRecordResult<void> read_json_value(JsonRecordReader& reader, std::string& target) {
  return assign(reader.read_string(), target);
}
JsonRecordResult<void> read_json_value(JsonRecordReader& reader, uint64_t& target) {
  return assign(reader.read_u64(), target);
}
// Reads at 64 bits and then checks the range, so 256 is an error rather than wrapping to 0. The
// target is written only on success.
JsonRecordResult<void> read_json_value(JsonRecordReader& reader, uint8_t& target) {
  auto value = RARARODAR_TRY(reader.read_u64());
  if (value > UINT8_MAX) return json_record_error(JsonRecordErrorKind::InvalidValue, "above u8");
  target = static_cast<uint8_t>(value);
  return {};
}
JsonRecordResult<void> read_json_value(JsonRecordReader& reader, uint32_t& target) {
  return assign(reader.read_u32(), target);
}
JsonRecordResult<void> read_json_value(JsonRecordReader& reader, int32_t& target) {
  return assign(reader.read_i32(), target);
}
JsonRecordResult<void> read_json_value(JsonRecordReader& reader, bool& target) {
  return assign(reader.read_bool(), target);
}
JsonRecordResult<void> read_json_value(JsonRecordReader& reader, double& target) {
  return assign(reader.read_f64(), target);
}
JsonRecordResult<void> read_json_value(JsonRecordReader& reader, std::vector<std::string>& target) {
  return assign(reader.read_string_list(), target);
}
JsonRecordResult<void> read_json_value(JsonRecordReader& reader, std::vector<std::byte>& target) {
  return assign(reader.read_byte_list(), target);
}

// Accepts a value of any type, checks its syntax and drops it. Unlike the skipping of undeclared
// keys, this respects the depth limit. The callback captures `this`, so the map must still exist
// when `read` runs.
JsonRecordMap& JsonRecordMap::any(std::string_view key, FieldPresence presence) {
  return field_with(
      key, [this] { return reader_.skip_value_within_depth(); }, presence);
}

// Both lists grow together, so one index serves for the name, the callback, the optional bit and
// the position in array form. Changing the order of declarations therefore changes which array
// element fills which field. The key is kept as a view, so its characters must outlive the map.
JsonRecordMap& JsonRecordMap::field_with(std::string_view key, std::function<JsonRecordResult<void>()> read,
                                         FieldPresence presence) {
  keys_.push_back(key);
  fields_.push_back(Field{std::move(read), presence});
  return *this;
}

JsonRecordResult<void> JsonRecordMap::read() const {
  // Has to come before the masks are built, as shifting a 64-bit value by 64 or more is undefined.
  if (fields_.size() > 64) return json_record_error(JsonRecordErrorKind::InvalidLength, "more than 64 fields declared");
  uint64_t optional_mask = 0;
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i].presence != FieldPresence::Required) optional_mask |= uint64_t{1} << i;
  }
  std::optional<size_t> min_array_elements = min_array_elements_;
  // Takes precedence over an explicit minimum. Two required fields followed by an optional one
  // give a minimum of 2, so the last element may be left out.
  if (array_needs_required_only_) {
    min_array_elements = static_cast<size_t>(
        std::ranges::count_if(fields_, [](const Field& field) { return field.presence == FieldPresence::Required; }));
  }
  const JsonRecordShape shape{name_, keys_, optional_mask, skip_undeclared_, min_array_elements, object_form_only_};
  return read_record(reader_, shape, [this](size_t index) -> JsonRecordResult<void> {
    const Field& field = fields_[index];
    // Only for this presence does `null` count as absent: it is consumed and the field's callback
    // is not run, so its target keeps its earlier value. For other presences the callback sees the
    // `null` itself.
    if (field.presence == FieldPresence::OptionalOrNull) {
      auto null = RARARODAR_TRY(reader_.take_null());
      if (null) return {};
    }
    return field.read();
  });
}

// Accepts a variant as a plain string, `"name"`, or as an object with a single key and a null
// value, `{"name": null}`. Returns the position in `names`, so the order of that list must match
// how the caller maps indexes to its values.
JsonRecordResult<size_t> read_enum_name(JsonRecordReader& reader, std::span<const std::string_view> names,
                                        std::string_view enumeration) {
  auto lookup = [&](const std::string& name) -> JsonRecordResult<size_t> {
    for (size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) return i;
    }
    std::string expected;
    for (const auto n : names) expected += (expected.empty() ? "`" : ", `") + std::string(n) + "`";
    return json_record_error(JsonRecordErrorKind::UnknownVariant,
                             "unknown " + std::string(enumeration) + " `" + name + "`, expected one of " + expected);
  };
  const char first = reader.peek();
  if (first == '\0')
    return json_record_error(JsonRecordErrorKind::UnexpectedEnd, std::string(enumeration) + " expected");
  if (first == '"') {
    auto name = RARARODAR_TRY(reader.read_string());
    return lookup(name);
  }
  if (first != '{') return json_record_error(JsonRecordErrorKind::InvalidType, std::string(enumeration) + " expected");
  RARARODAR_TRY(reader.open('{'));
  const char key_start = reader.peek();
  if (key_start == '\0') return json_record_error(JsonRecordErrorKind::UnexpectedEnd, "object ends early");
  if (key_start != '"') return json_record_error(JsonRecordErrorKind::Syntax, "expected a variant name");
  auto name = RARARODAR_TRY(reader.read_string());
  // Looked up before the colon and value are read, so an unknown variant is reported as such even
  // if it carries a value other than null.
  auto index = RARARODAR_TRY(lookup(name));
  RARARODAR_TRY(reader.expect(':'));
  RARARODAR_TRY(reader.read_null());
  // Anything but the closing brace fails here, which limits the object form to one key.
  RARARODAR_TRY(reader.expect('}'));
  reader.close_level();
  return index;
}

}  // namespace rararodar
