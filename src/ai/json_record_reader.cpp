#include "ai/json_record_reader.h"

#include <charconv>
#include <cmath>

#include "common/utf.h"

namespace rararodar {

std::string record_length_message(std::string_view name, size_t fields) {
  return "invalid length, expected struct " + std::string(name) + " with " + std::to_string(fields) +
         (fields == 1 ? " element" : " elements");
}

std::string unknown_field_message(std::string_view key, const std::string_view* keys, size_t count) {
  std::string message = "unknown field `" + std::string(key) + "`, expected one of ";
  for (size_t i = 0; i < count; ++i) {
    if (i) message += ", ";
    message += '`';
    message += keys[i];
    message += '`';
  }
  return message;
}

RecordError JsonRecordCursor::error(RecordErrorKind kind, std::string_view what) const {
  return RecordError{kind, std::string(what) + " at byte " + std::to_string(pos_)};
}

void JsonRecordCursor::skip_whitespace() {
  while (pos_ < text_.size()) {
    char c = text_[pos_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
    ++pos_;
  }
}

RecordResult<JsonRecordCursor::ValueKind> JsonRecordCursor::peek_kind() {
  skip_whitespace();
  if (pos_ >= text_.size()) return std::unexpected(error(RecordErrorKind::EndOfInput, "end of input, expected a value"));
  switch (text_[pos_]) {
    case '{': return ValueKind::Object;
    case '[': return ValueKind::Array;
    case '"': return ValueKind::String;
    case 't':
    case 'f': return ValueKind::Bool;
    case 'n': return ValueKind::Null;
    default: break;
  }
  char c = text_[pos_];
  if (c == '-' || (c >= '0' && c <= '9')) return ValueKind::Number;
  return std::unexpected(error(RecordErrorKind::Syntax, "expected a value"));
}

RecordResult<bool> JsonRecordCursor::take_null() {
  auto kind = peek_kind();
  if (!kind) return std::unexpected(kind.error());
  if (*kind != ValueKind::Null) return false;
  if (auto literal = expect_literal("null"); !literal) return std::unexpected(literal.error());
  return true;
}

RecordResult<void> JsonRecordCursor::expect_literal(std::string_view literal) {
  if (text_.substr(pos_, literal.size()) != literal) {
    if (text_.size() - pos_ < literal.size() && literal.starts_with(text_.substr(pos_))) {
      return std::unexpected(error(RecordErrorKind::EndOfInput, "end of input inside a literal"));
    }
    return std::unexpected(error(RecordErrorKind::Syntax, "invalid literal"));
  }
  pos_ += literal.size();
  return {};
}

RecordResult<void> JsonRecordCursor::enter() {
  if (depth_ + 1 > max_depth_) return std::unexpected(error(RecordErrorKind::RecursionLimit, "recursion limit exceeded"));
  ++depth_;
  ++pos_;
  return {};
}

RecordResult<void> JsonRecordCursor::begin_object() {
  auto kind = peek_kind();
  if (!kind) return std::unexpected(kind.error());
  if (*kind != ValueKind::Object) return std::unexpected(error(RecordErrorKind::InvalidType, "expected a map"));
  return enter();
}

RecordResult<void> JsonRecordCursor::begin_array() {
  auto kind = peek_kind();
  if (!kind) return std::unexpected(kind.error());
  if (*kind != ValueKind::Array) return std::unexpected(error(RecordErrorKind::InvalidType, "expected a sequence"));
  return enter();
}

RecordResult<std::optional<std::string>> JsonRecordCursor::next_member(bool& first) {
  skip_whitespace();
  if (pos_ >= text_.size()) return std::unexpected(error(RecordErrorKind::EndOfInput, "end of input inside an object"));
  if (text_[pos_] == '}') {
    ++pos_;
    --depth_;
    return std::optional<std::string>();
  }
  if (!first) {
    if (text_[pos_] != ',') return std::unexpected(error(RecordErrorKind::Syntax, "expected `,` or `}`"));
    ++pos_;
    skip_whitespace();
  }
  first = false;
  if (pos_ >= text_.size()) return std::unexpected(error(RecordErrorKind::EndOfInput, "end of input inside an object"));
  if (text_[pos_] != '"') return std::unexpected(error(RecordErrorKind::Syntax, "key must be a string"));
  std::string key;
  if (auto scanned = scan_string(&key); !scanned) return std::unexpected(scanned.error());
  skip_whitespace();
  if (pos_ >= text_.size()) return std::unexpected(error(RecordErrorKind::EndOfInput, "end of input inside an object"));
  if (text_[pos_] != ':') return std::unexpected(error(RecordErrorKind::Syntax, "expected `:`"));
  ++pos_;
  return std::optional<std::string>(std::move(key));
}

RecordResult<bool> JsonRecordCursor::next_element(bool& first) {
  skip_whitespace();
  if (pos_ >= text_.size()) return std::unexpected(error(RecordErrorKind::EndOfInput, "end of input inside an array"));
  if (text_[pos_] == ']') {
    ++pos_;
    --depth_;
    return false;
  }
  if (!first) {
    if (text_[pos_] != ',') return std::unexpected(error(RecordErrorKind::Syntax, "expected `,` or `]`"));
    ++pos_;
  }
  first = false;
  return true;
}

RecordResult<uint32_t> JsonRecordCursor::scan_hex4() {
  if (text_.size() - pos_ < 4) return std::unexpected(error(RecordErrorKind::EndOfInput, "end of input inside an escape"));
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    char c = text_[pos_++];
    uint32_t digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return std::unexpected(error(RecordErrorKind::Syntax, "invalid escape"));
    }
    value = value << 4 | digit;
  }
  return value;
}

RecordResult<void> JsonRecordCursor::scan_string(std::string* out) {
  ++pos_;  // the opening quote
  size_t plain_from = pos_;
  auto flush = [&] {
    if (out) out->append(text_.substr(plain_from, pos_ - plain_from));
  };
  while (true) {
    if (pos_ >= text_.size()) return std::unexpected(error(RecordErrorKind::EndOfInput, "end of input inside a string"));
    auto c = static_cast<unsigned char>(text_[pos_]);
    if (c == '"') {
      flush();
      ++pos_;
      return {};
    }
    if (c < 0x20) return std::unexpected(error(RecordErrorKind::Syntax, "control character inside a string"));
    if (c < 0x80 && c != '\\') {
      ++pos_;
      continue;
    }
    if (c >= 0x80) {
      auto decoded = decode_utf8_at(text_, pos_);
      if (!decoded) return std::unexpected(error(RecordErrorKind::Syntax, "invalid UTF-8 inside a string"));
      pos_ += decoded->length;
      continue;
    }
    flush();
    ++pos_;  // the backslash
    if (pos_ >= text_.size()) return std::unexpected(error(RecordErrorKind::EndOfInput, "end of input inside an escape"));
    char escape = text_[pos_++];
    char simple = 0;
    switch (escape) {
      case '"': simple = '"'; break;
      case '\\': simple = '\\'; break;
      case '/': simple = '/'; break;
      case 'b': simple = '\b'; break;
      case 'f': simple = '\f'; break;
      case 'n': simple = '\n'; break;
      case 'r': simple = '\r'; break;
      case 't': simple = '\t'; break;
      case 'u': break;
      default: return std::unexpected(error(RecordErrorKind::Syntax, "invalid escape"));
    }
    if (escape != 'u') {
      if (out) out->push_back(simple);
    } else {
      auto unit = scan_hex4();
      if (!unit) return std::unexpected(unit.error());
      char32_t code_point = *unit;
      if (*unit >= 0xDC00 && *unit <= 0xDFFF) {
        return std::unexpected(error(RecordErrorKind::Syntax, "lone trailing surrogate in an escape"));
      }
      if (*unit >= 0xD800 && *unit <= 0xDBFF) {
        if (text_.substr(pos_, 2) != "\\u") {
          return std::unexpected(error(RecordErrorKind::Syntax, "lone leading surrogate in an escape"));
        }
        pos_ += 2;
        auto low = scan_hex4();
        if (!low) return std::unexpected(low.error());
        if (*low < 0xDC00 || *low > 0xDFFF) {
          return std::unexpected(error(RecordErrorKind::Syntax, "lone leading surrogate in an escape"));
        }
        code_point = 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00);
      }
      if (out) append_utf8(*out, code_point);
    }
    plain_from = pos_;
  }
}

RecordResult<JsonRecordCursor::NumberToken> JsonRecordCursor::scan_number() {
  const size_t start = pos_;
  NumberToken token;
  auto digits = [&] {
    size_t from = pos_;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
    return pos_ - from;
  };
  if (text_[pos_] == '-') {
    token.negative = true;
    ++pos_;
  }
  if (pos_ >= text_.size()) return std::unexpected(error(RecordErrorKind::EndOfInput, "end of input inside a number"));
  if (text_[pos_] == '0') {
    ++pos_;
  } else if (digits() == 0) {
    return std::unexpected(error(RecordErrorKind::Syntax, "invalid number"));
  }
  if (pos_ < text_.size() && text_[pos_] == '.') {
    token.integral = false;
    ++pos_;
    if (digits() == 0) return std::unexpected(error(RecordErrorKind::Syntax, "invalid number"));
  }
  if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    token.integral = false;
    ++pos_;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    if (digits() == 0) return std::unexpected(error(RecordErrorKind::Syntax, "invalid number"));
  }
  token.text = text_.substr(start, pos_ - start);
  return token;
}

RecordResult<std::string> JsonRecordCursor::read_string() {
  auto kind = peek_kind();
  if (!kind) return std::unexpected(kind.error());
  if (*kind != ValueKind::String) return std::unexpected(error(RecordErrorKind::InvalidType, "expected a string"));
  std::string value;
  if (auto scanned = scan_string(&value); !scanned) return std::unexpected(scanned.error());
  return value;
}

RecordResult<uint64_t> JsonRecordCursor::read_u64() {
  auto kind = peek_kind();
  if (!kind) return std::unexpected(kind.error());
  if (*kind != ValueKind::Number) return std::unexpected(error(RecordErrorKind::InvalidType, "expected u64"));
  auto token = scan_number();
  if (!token) return std::unexpected(token.error());
  if (!token->integral) return std::unexpected(error(RecordErrorKind::InvalidType, "expected u64, found a floating point"));
  std::string_view digits = token->text.substr(token->negative ? 1 : 0);
  if (token->negative && digits != "0") {
    return std::unexpected(error(RecordErrorKind::InvalidValue, "expected u64, found a negative integer"));
  }
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) {
    // Beyond 64 bits the number reads as a floating point.
    return std::unexpected(error(RecordErrorKind::InvalidType, "expected u64, found a floating point"));
  }
  return value;
}

RecordResult<double> JsonRecordCursor::read_f64() {
  auto kind = peek_kind();
  if (!kind) return std::unexpected(kind.error());
  if (*kind != ValueKind::Number) return std::unexpected(error(RecordErrorKind::InvalidType, "expected f64"));
  auto token = scan_number();
  if (!token) return std::unexpected(token.error());
  double value = 0;
  auto [end, ec] = std::from_chars(token->text.data(), token->text.data() + token->text.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // Underflow reads as zero; overflow is refused.
    std::string_view text = token->text;
    size_t e = text.find_first_of("eE");
    if (e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-') return token->negative ? -0.0 : 0.0;
    return std::unexpected(error(RecordErrorKind::Syntax, "number out of range"));
  }
  if (ec != std::errc() || end != token->text.data() + token->text.size() || !std::isfinite(value)) {
    return std::unexpected(error(RecordErrorKind::Syntax, "number out of range"));
  }
  return value;
}

RecordResult<bool> JsonRecordCursor::read_bool() {
  auto kind = peek_kind();
  if (!kind) return std::unexpected(kind.error());
  if (*kind != ValueKind::Bool) return std::unexpected(error(RecordErrorKind::InvalidType, "expected a boolean"));
  if (text_[pos_] == 't') {
    if (auto literal = expect_literal("true"); !literal) return std::unexpected(literal.error());
    return true;
  }
  if (auto literal = expect_literal("false"); !literal) return std::unexpected(literal.error());
  return false;
}

RecordResult<void> JsonRecordCursor::skip_value(bool depth_limited) {
  // Iterative, so a deeply nested skipped member cannot exhaust the stack.
  std::vector<char> open;
  auto open_container = [&](char kind) -> RecordResult<void> {
    if (depth_limited && depth_ + open.size() + 1 > max_depth_) {
      return std::unexpected(error(RecordErrorKind::RecursionLimit, "recursion limit exceeded"));
    }
    open.push_back(kind);
    ++pos_;
    return {};
  };
  auto member_key = [&]() -> RecordResult<void> {
    skip_whitespace();
    if (pos_ >= text_.size()) return std::unexpected(error(RecordErrorKind::EndOfInput, "end of input inside an object"));
    if (text_[pos_] != '"') return std::unexpected(error(RecordErrorKind::Syntax, "key must be a string"));
    if (auto scanned = scan_string(nullptr); !scanned) return scanned;
    skip_whitespace();
    if (pos_ >= text_.size()) return std::unexpected(error(RecordErrorKind::EndOfInput, "end of input inside an object"));
    if (text_[pos_] != ':') return std::unexpected(error(RecordErrorKind::Syntax, "expected `:`"));
    ++pos_;
    return {};
  };

  bool need_value = true;
  while (true) {
    if (need_value) {
      auto kind = peek_kind();
      if (!kind) return std::unexpected(kind.error());
      need_value = false;
      switch (*kind) {
        case ValueKind::Object: {
          if (auto opened = open_container('{'); !opened) return opened;
          skip_whitespace();
          if (pos_ < text_.size() && text_[pos_] == '}') {
            ++pos_;
            open.pop_back();
          } else {
            if (auto key = member_key(); !key) return key;
            need_value = true;
            continue;
          }
          break;
        }
        case ValueKind::Array: {
          if (auto opened = open_container('['); !opened) return opened;
          skip_whitespace();
          if (pos_ < text_.size() && text_[pos_] == ']') {
            ++pos_;
            open.pop_back();
          } else {
            need_value = true;
            continue;
          }
          break;
        }
        case ValueKind::String:
          if (auto scanned = scan_string(nullptr); !scanned) return scanned;
          break;
        case ValueKind::Number:
          if (auto number = scan_number(); !number) return std::unexpected(number.error());
          break;
        case ValueKind::Bool:
          if (auto literal = expect_literal(text_[pos_] == 't' ? "true" : "false"); !literal) return literal;
          break;
        case ValueKind::Null:
          if (auto literal = expect_literal("null"); !literal) return literal;
          break;
      }
    }
    if (open.empty()) return {};
    skip_whitespace();
    if (pos_ >= text_.size()) return std::unexpected(error(RecordErrorKind::EndOfInput, "end of input inside a value"));
    const char c = text_[pos_];
    if (open.back() == '{') {
      if (c == ',') {
        ++pos_;
        if (auto key = member_key(); !key) return key;
        need_value = true;
      } else if (c == '}') {
        ++pos_;
        open.pop_back();
      } else {
        return std::unexpected(error(RecordErrorKind::Syntax, "expected `,` or `}`"));
      }
    } else {
      if (c == ',') {
        ++pos_;
        need_value = true;
      } else if (c == ']') {
        ++pos_;
        open.pop_back();
      } else {
        return std::unexpected(error(RecordErrorKind::Syntax, "expected `,` or `]`"));
      }
    }
  }
}

RecordResult<void> JsonRecordCursor::finish() {
  skip_whitespace();
  if (pos_ != text_.size()) return std::unexpected(error(RecordErrorKind::TrailingCharacters, "trailing characters"));
  return {};
}

}  // namespace rararodar
