/*
 * Pins a small Markdown converter at three levels: blocks read line by line, bold and links inside
 * a line, and the id given to a heading. Raw HTML is escaped instead of passed on, and inline
 * syntax outside this subset stays as text.
 */
#include "transform/markdown_to_html.h"

#include <gtest/gtest.h>

namespace rararodar {
namespace {

TEST(MarkdownToHtml, ConvertsBlocksLineByLine) {
  // A blank line or a code fence ends a list; plain text or a heading does not and lands inside
  // it. A heading needs one to six # marks and then a space, so a tab leaves a paragraph. A lone
  // CR does not split lines.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"\n\n  \n", ""},
      {"# Hello, World!", "<h1 id=\"hello-world\">Hello, World!</h1>\n"},
      {"## \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "<h2 id=\"section\">\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E</h2>\n"},
      {"# a - b", "<h1 id=\"a--b\">a - b</h1>\n"},
      {"###### Six", "<h6 id=\"six\">Six</h6>\n"},
      {"#Title", "<p>#Title</p>\n"},
      {"####### x", "<p>####### x</p>\n"},
      {"#\tx", "<p>#\tx</p>\n"},
      {"- a\n- b\nText", "<ul>\n<li>a</li>\n<li>b</li>\n<p>Text</p>\n</ul>\n"},
      {"* a\n\n- b", "<ul>\n<li>a</li>\n</ul>\n<ul>\n<li>b</li>\n</ul>\n"},
      {"- a\n# H", "<ul>\n<li>a</li>\n<h1 id=\"h\">H</h1>\n</ul>\n"},
      {"-a\n-", "<p>-a\n-</p>\n"},
      {"Line one\r\nline two\r\n", "<p>Line one\nline two</p>\n"},
      {"  indented  \n\tsecond", "<p>indented\nsecond</p>\n"},
      {"```\nx < y", "<pre><code>x &lt; y\n\n</code></pre>\n"},
      {"```js\n  a && b\n  ```\nafter", "<pre><code>  a &amp;&amp; b\n</code></pre>\n<p>after</p>\n"},
      {"para\n```\ncode\n```", "<p>para</p>\n<pre><code>code\n</code></pre>\n"},
      {"- item\n```\n", "<ul>\n<li>item</li>\n</ul>\n<pre><code>\n</code></pre>\n"},
      {"<b>raw</b>", "<p>&lt;b&gt;raw&lt;/b&gt;</p>\n"},
      {"a\rb", "<p>a\rb</p>\n"},
  };
  for (const auto& [markdown, html] : cases) EXPECT_EQ(markdown_to_html(markdown), html) << markdown;
}

TEST(MarkdownToHtml, ConvertsBoldAndLinksOnly) {
  // The two forms do not nest: whichever starts first takes its content as plain text. In ***a**
  // the first two stars open and the next pair closes, leaving *a as the content.
  const std::pair<std::string, std::string> cases[] = {
      {"**bold** and [site](/a?b=1&c=2)",
       "<strong>bold</strong> and <a href=\"/a?b=1&amp;c=2\">site</a>"},
      {"**open", "**open"},
      {"[x] (y)", "[x] (y)"},
      {"[x](y", "[x](y"},
      {"[a [b](c)", "<a href=\"c\">a [b</a>"},
      {"[x]y](z)", "[x]y](z)"},
      {"****", "<strong></strong>"},
      {"***a**", "<strong>*a</strong>"},
      {"**[l](u)**", "<strong>[l](u)</strong>"},
      {"[**b**](u)", "<a href=\"u\">**b**</a>"},
      {"[q](\"x\"<y>)", "<a href=\"&quot;x&quot;&lt;y&gt;\">q</a>"},
      {"*em* _u_ `c` ![i](p)", "*em* _u_ `c` !<a href=\"p\">i</a>"},
      {"a < b & c > d", "a &lt; b &amp; c &gt; d"},
  };
  for (const auto& [text, html] : cases) EXPECT_EQ(markdown_inline_to_html(text), html) << text;
}

TEST(MarkdownToHtml, HeadingIdsKeepAsciiWordsJoinedByHyphens) {
  // White space between kept characters becomes one hyphen, except after a kept hyphen. For a - b,
  // the first space adds one, the typed hyphen is kept and the second space adds none, giving
  // a--b. Non-ASCII letters drop out, and a heading with nothing left becomes section.
  const std::pair<std::string, std::string> cases[] = {
      {"Hello, World!", "hello-world"},
      {"  lead and trail  ", "lead-and-trail"},
      {"snake_case-and-KEBAB", "snake_case-and-kebab"},
      {"a\xE3\x80\x80" "b\x0B" "c", "a-b-c"},
      {"\xC3\xA9t\xC3\xA9 x", "t-x"},
      {"a \xC3\xA9 b", "a-b"},
      {"- x", "-x"},  // no separator after a kept "-"
      {"**Bold** [l](u)", "bold-lu"},
      {"!!!", "section"},
  };
  for (const auto& [heading, id] : cases) EXPECT_EQ(markdown_heading_id(heading), id) << heading;
}

}  // namespace
}  // namespace rararodar
