#include "transform/html_extraction.h"

#include "transform/html_tokenizer.h"

namespace rararodar {

TextResult extract_html_links(std::string_view html) {
  std::string out;
  for (const HtmlToken& token : tokenize_html(html)) {
    if (token.kind != HtmlTokenKind::StartTag || token.text != "a") continue;
    for (const HtmlAttribute& attribute : token.attributes) {
      if (attribute.name != "href") continue;
      if (!attribute.value.empty()) {
        out += attribute.value;
        out += "\r\n";
      }
      break;
    }
  }
  if (out.empty()) return std::unexpected(std::string("no_links_found"));
  return out;
}

std::string extract_html_text(std::string_view html) {
  std::string text;
  for (const HtmlToken& token : tokenize_html(html)) {
    if (token.kind == HtmlTokenKind::Text) text += token.text;
  }
  return decode_html_text_entities(text);
}

}  // namespace rararodar
