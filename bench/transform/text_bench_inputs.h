#pragma once

#include <cstddef>
#include <random>
#include <string>

namespace rararodar::bench {

inline constexpr size_t kInputBytes = 4 << 20;

// Random bytes: the Base64 encoder's worst and most common case alike.
inline std::string random_bytes(size_t size, unsigned seed = 1) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

// About `size` bytes of UTF-8 prose mixing ASCII, accented Latin and Japanese.
inline std::string utf8_text(size_t size) {
  static constexpr const char* kWords[] = {"clipboard ", "caf\xC3\xA9 ", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E ",
                                           "text\n", "na\xC3\xAFve ", "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88 "};
  std::mt19937 random(3);
  std::string text;
  while (text.size() < size - 16) text += kWords[random() % 6];
  return text;
}

// About `size` bytes of JSON: an array of records with strings, escapes, integers, doubles and nesting.
inline std::string json_document(size_t size) {
  std::mt19937 random(2);
  std::string json = "[";
  for (size_t i = 0; json.size() < size - 256; ++i) {
    if (i > 0) json += ",";
    json += "{\"id\":" + std::to_string(i) + ",\"name\":\"item " + std::to_string(random() % 100000) +
            " \\u00e9t\\u00e9 \\\"q\\\"\",\"price\":" + std::to_string(random() % 10000) + "." +
            std::to_string(random() % 100) + ",\"ratio\":" + std::to_string(random() % 1000) + "e-" +
            std::to_string(random() % 9) + ",\"tags\":[\"a\",\"b\",\"c\"],\"active\":" +
            (random() % 2 ? "true" : "false") + ",\"nested\":{\"z\":null,\"y\":[1,2,3],\"x\":{\"deep\":\"\\n\"}}}";
  }
  return json + "]";
}

// About `size` bytes of HTML with headings, paragraphs, inline markup, links, lists, entities and code.
inline std::string html_document(size_t size) {
  std::string html = "<html><head><style>p { margin: 0 }</style></head><body>";
  for (size_t i = 0; html.size() < size - 512; ++i) {
    html += "<h2 id='s" + std::to_string(i) + "'>Section " + std::to_string(i) + "</h2>\r\n";
    html += "<p class=\"text\">Some <b>bold</b> and <em>emphasis</em> with a <a href=\"https://example.test/p?"
            "a=1&amp;b=" + std::to_string(i) + "\">link</a> &amp; an entity &#x263A;<br>next line.</p>\r\n";
    html += "<ul><li>one</li><li>two<ul><li>nested</li></ul></li></ul>\r\n";
    html += "<pre><code>if (a &lt; b) { return; }</code></pre><!-- note -->\r\n";
  }
  return html + "</body></html>";
}

}  // namespace rararodar::bench
