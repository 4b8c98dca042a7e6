// libFuzzer target: the HTML tokenizer and everything built on it must accept any input.
#include "transform/html_extraction.h"
#include "transform/html_to_markdown.h"
#include "transform/html_tokenizer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// Tokenizes the input and checks the tokens, then runs the entity decoder, both extractors and the
// Markdown conversion just to see that they finish, dropping their results.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view html(reinterpret_cast<const char*>(data), size);
  const auto tokens = rararodar::tokenize_html(html);
  size_t covered = 0;
  for (const auto& token : tokens) {
    if (token.kind == rararodar::HtmlTokenKind::Text && token.text.empty()) std::abort();
    if (token.kind != rararodar::HtmlTokenKind::Text && token.text.empty()) std::abort();
    covered += token.text.size();
  }
  // Token texts together may not exceed the input: for 5 bytes, two texts of 3 bytes make 6 and
  // abort.
  if (covered > size) std::abort();
  (void)rararodar::decode_html_text_entities(html);
  (void)rararodar::extract_html_links(html);
  (void)rararodar::extract_html_text(html);
  (void)rararodar::html_to_markdown(html);
  return 0;
}
