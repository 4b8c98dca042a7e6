#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

struct HtmlAttribute {
  std::string name;   // ASCII lower case, not empty
  std::string value;  // raw, entities not decoded

  bool operator==(const HtmlAttribute&) const = default;
};

enum class HtmlTokenKind : uint8_t { Text, StartTag, EndTag };

struct HtmlToken {
  HtmlTokenKind kind;
  std::string text;  // the raw text of a Text token, or the lower-case name of a tag
  std::vector<HtmlAttribute> attributes;  // StartTag only, in source order, duplicates kept

  bool operator==(const HtmlToken&) const = default;
};

// Forgiving single pass: comments, declarations and processing instructions vanish, malformed markup
// becomes text, and an unterminated tag or comment turns the rest of the input into text. Never fails.
std::vector<HtmlToken> tokenize_html(std::string_view html);

// Replaces &lt; &gt; &amp; &quot; &apos; &#39; &nbsp; and numeric character references; anything else,
// including unknown names and out-of-range numbers, stays as written.
std::string decode_html_text_entities(std::string_view text);
// The same, appended to `out`.
void append_decoded_html_text(std::string& out, std::string_view text);

}  // namespace rararodar
