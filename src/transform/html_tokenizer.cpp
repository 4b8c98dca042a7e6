#include "transform/html_tokenizer.h"

#include "common/ascii.h"
#include "common/text_trim.h"
#include "common/utf.h"
#include "transform/unicode_whitespace_scan.h"

#include <algorithm>
#include <optional>

namespace rararodar {
namespace {

size_t find_ascii_whitespace(std::string_view text, size_t from = 0) {
  for (size_t i = from; i < text.size(); ++i) {
    if (is_ascii_whitespace(text[i])) return i;
  }
  return text.size();
}

// The ">" that closes the tag opened at `open`, skipping quoted stretches.
size_t find_tag_end(std::string_view html, size_t open) {
  char quote = 0;
  for (size_t i = open + 1; i < html.size(); ++i) {
    const char c = html[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i;
    }
  }
  return std::string_view::npos;
}

std::optional<HtmlToken> read_end_tag(std::string_view after_slash) {
  size_t i = 0;
  while (i < after_slash.size() && is_ascii_whitespace(after_slash[i])) ++i;
  std::string_view piece = after_slash.substr(i, find_ascii_whitespace(after_slash, i) - i);
  while (!piece.empty() && piece.back() == '/') piece.remove_suffix(1);
  if (piece.empty()) return std::nullopt;
  return HtmlToken{HtmlTokenKind::EndTag, ascii_lowercase(piece), {}};
}

std::vector<HtmlAttribute> read_attributes(std::string_view rest) {
  std::vector<HtmlAttribute> attributes;
  while (true) {
    rest = trim_leading_unicode_whitespace(rest);
    if (rest.empty()) break;
    size_t name_end = 0;
    while (name_end < rest.size() && rest[name_end] != '=' && !is_ascii_whitespace(rest[name_end])) ++name_end;
    if (name_end == 0) break;
    HtmlAttribute attribute{ascii_lowercase(rest.substr(0, name_end)), {}};
    rest.remove_prefix(name_end);
    const std::string_view after_name = trim_leading_unicode_whitespace(rest);
    if (after_name.starts_with('=')) {
      std::string_view value = trim_leading_unicode_whitespace(after_name.substr(1));
      if (!value.empty() && (value.front() == '"' || value.front() == '\'')) {
        const size_t close = value.find(value.front(), 1);
        if (close == std::string_view::npos) {
          attribute.value = value.substr(1);
          rest = {};
        } else {
          attribute.value = value.substr(1, close - 1);
          rest = value.substr(close + 1);
        }
      } else {
        const size_t end = find_unicode_whitespace(value, 0);
        attribute.value = value.substr(0, end);
        rest = value.substr(end);
      }
    }
    attributes.push_back(std::move(attribute));
  }
  return attributes;
}

std::optional<HtmlToken> read_start_tag(std::string_view content) {
  while (!content.empty() && content.back() == '/') content.remove_suffix(1);
  content = trim_unicode_whitespace(content);
  const size_t name_end = find_ascii_whitespace(content);
  const std::string_view name = content.substr(0, name_end);
  if (name.empty()) return std::nullopt;
  for (const char c : name) {
    if (!is_ascii_alnum(c)) return std::nullopt;
  }
  return HtmlToken{HtmlTokenKind::StartTag, ascii_lowercase(name), read_attributes(content.substr(name_end))};
}

// The token for the markup "<" content ">", or nothing when the piece is skipped.
std::optional<HtmlToken> read_markup(std::string_view content, std::string_view whole_piece) {
  if (content.starts_with('!') || content.starts_with('?')) return std::nullopt;
  const std::string_view trimmed = trim_unicode_whitespace(content);
  std::optional<HtmlToken> tag;
  if (!trimmed.empty() && !trimmed.starts_with('!') && !trimmed.starts_with('?')) {
    tag = trimmed.starts_with('/') ? read_end_tag(trimmed.substr(1)) : read_start_tag(trimmed);
  }
  if (!tag) return HtmlToken{HtmlTokenKind::Text, std::string(whole_piece), {}};
  return tag;
}

void push_text(std::vector<HtmlToken>& tokens, std::string_view text) {
  if (!text.empty()) tokens.push_back({HtmlTokenKind::Text, std::string(text), {}});
}

// Value of a run of digits in the given base when it fits 32 bits.
std::optional<uint32_t> read_reference_number(std::string_view digits, unsigned base) {
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (const char c : digits) {
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && is_hex_digit(c)) {
      digit = static_cast<unsigned>((c | 0x20) - 'a' + 10);
    } else {
      return std::nullopt;
    }
    value = value * base + digit;
    if (value > 0xFFFF'FFFFu) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

std::optional<char32_t> numeric_reference(std::string_view name) {
  std::optional<uint32_t> value;
  if (name.starts_with("#x") || name.starts_with("#X")) {
    value = read_reference_number(name.substr(2), 16);
  } else if (name.starts_with('#')) {
    value = read_reference_number(name.substr(1), 10);
  }
  if (!value || *value > 0x10FFFF || (*value >= 0xD800 && *value <= 0xDFFF)) return std::nullopt;
  return static_cast<char32_t>(*value);
}

bool append_reference(std::string& out, std::string_view name) {
  if (name == "lt") {
    out.push_back('<');
  } else if (name == "gt") {
    out.push_back('>');
  } else if (name == "amp") {
    out.push_back('&');
  } else if (name == "quot") {
    out.push_back('"');
  } else if (name == "apos" || name == "#39") {
    out.push_back('\'');
  } else if (name == "nbsp") {
    out.append("\xC2\xA0");
  } else if (const auto code_point = numeric_reference(name)) {
    append_utf8(out, *code_point);
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::vector<HtmlToken> tokenize_html(std::string_view html) {
  std::vector<HtmlToken> tokens;
  // At most a tag and a text token per "<", plus the text after the last one.
  tokens.reserve(2 * static_cast<size_t>(std::count(html.begin(), html.end(), '<')) + 1);
  size_t p = 0;
  while (p < html.size()) {
    const size_t open = html.find('<', p);
    if (open == std::string_view::npos) {
      push_text(tokens, html.substr(p));
      break;
    }
    push_text(tokens, html.substr(p, open - p));
    if (html.substr(open).starts_with("<!--")) {
      const size_t close = html.find("-->", open + 4);
      if (close == std::string_view::npos) {
        push_text(tokens, html.substr(open));
        break;
      }
      p = close + 3;
      continue;
    }
    const size_t close = find_tag_end(html, open);
    if (close == std::string_view::npos) {
      push_text(tokens, html.substr(open));
      break;
    }
    p = close + 1;
    if (auto token = read_markup(html.substr(open + 1, close - open - 1), html.substr(open, p - open))) {
      tokens.push_back(std::move(*token));
    }
  }
  return tokens;
}

std::string decode_html_text_entities(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_decoded_html_text(out, text);
  return out;
}

void append_decoded_html_text(std::string& out, std::string_view text) {
  constexpr size_t kLongestName = 31;
  // The next ";" is remembered so that runs of "&" without a near ";" stay linear.
  size_t next_semicolon = 0;
  bool semicolon_known = false;
  size_t i = 0;
  while (i < text.size()) {
    const size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, amp - i));
    if (!semicolon_known || (next_semicolon != std::string_view::npos && next_semicolon <= amp)) {
      next_semicolon = text.find(';', amp + 1);
      semicolon_known = true;
    }
    if (next_semicolon == std::string_view::npos) {
      out.append(text.substr(amp));
      break;
    }
    const std::string_view name = text.substr(amp + 1, next_semicolon - amp - 1);
    if (name.size() > kLongestName) {
      out.push_back('&');
      i = amp + 1;
      continue;
    }
    if (!append_reference(out, name)) out.append(text.substr(amp, next_semicolon + 1 - amp));
    i = next_semicolon + 1;
  }
}

}  // namespace rararodar
