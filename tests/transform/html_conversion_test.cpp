/*
 * Pins three readings of HTML: the list of anchor targets, the joined plain text and the Markdown
 * form. Each test walks a table of inputs and exact outputs. Links come back as a result that can
 * hold an error code, while text and Markdown give an empty string for empty input.
 */
#include "transform/html_extraction.h"
#include "transform/html_to_markdown.h"

#include "transform/text_result_printer.h"

#include <gtest/gtest.h>

namespace rararodar {
namespace {

TextResult fails(const char* code) { return std::unexpected(std::string(code)); }

TEST(HtmlLinks, ListsRawHrefsOfAnchors) {
  // Targets are listed as written: entities stay undecoded, spaces around the value stay, repeats
  // stay, and each line ends in CRLF. Without a non-empty target the result is an error, not an
  // empty list.
  const std::pair<std::string, TextResult> cases[] = {
      {"<a href='/a'>x</a><a>y</a><A HREF='/b'>", "/a\r\n/b\r\n"},
      {"<a href=' /x?a=1&amp;b ' href='/second'><a href=/x><a href=/x>", " /x?a=1&amp;b \r\n/x\r\n/x\r\n"},
      {"<a title=t href=\"h\"><link href='/css'><area href='/map'>", "h\r\n"},
      {"<a href=''>", fails("no_links_found")},
      {"<a href='' href='/later'>", fails("no_links_found")},  // only the first href counts
      {"", fails("no_links_found")},
      {"<!-- <a href='/hidden'> -->", fails("no_links_found")},
  };
  for (const auto& [html, expected] : cases) EXPECT_EQ(extract_html_links(html), expected) << html;
}

TEST(HtmlText, JoinsTextTokensAndDecodesEntities) {
  // Tags vanish without leaving a space, so a style body and the paragraph after it run together
  // as }x.
  const std::pair<std::string, std::string> cases[] = {
      {"<p>Hello <b>World</b></p>", "Hello World"},
      {"", ""},
      {"<style>p { color: red }</style><p>x</p>", "p { color: red }x"},
      {"<p>a</p>\r\n<div>b&amp;c &#x263A;</div>", "a\r\nb&c \xE2\x98\xBA"},
      {"a &lt;b&gt; c", "a <b> c"},
      {"<b>&am</b>p;", "&"},  // entities are decoded after the text tokens are joined
      {"x < y", "x < y"},
  };
  for (const auto& [html, expected] : cases) EXPECT_EQ(extract_html_text(html), expected) << html;
}

TEST(HtmlToMarkdown, ConvertsTheKnownTags) {
  // Open anchors nest: with the targets 1 and 2, the inner closing tag writes 2 and the outer one
  // 1. A closing tag with no open anchor still writes its half with an empty target. Each list
  // level indents by two spaces, and ordered items also get a dash.
  const std::pair<std::string, std::string> cases[] = {
      {"<h1>Title</h1><p>Hello <b>World</b> and <a href='/docs'>docs</a>.</p><ul><li>One</li><li>Two</li></ul>",
       "# Title\r\n\r\nHello **World** and [docs](/docs).\r\n\r\n- One\r\n- Two"},
      {"", ""},
      {"<span></span><img src=x><table><tr><td></td></tr></table>", ""},
      {"<ul><li>A<ul><li>B</li></ul></li></ul>", "- A\r\n  - B"},
      {"<ol><li>1<ol><li>2<ul><li>3</li></ul></li></ol></li></ol>", "- 1\r\n  - 2\r\n    - 3"},
      {"<p>a</p><p>b</p>", "a\r\n\r\nb"},
      {"a<p></p><p></p><p></p><p></p><p></p>b", "a\r\n\r\nb"},
      {"a<br>b", "a  \r\nb"},
      {"a<br>", "a"},
      {"<pre><code>x &lt; y</code></pre>", "```\r\n`x < y`\r\n```"},
      {"<a href='/x'>link</a>", "[link](/x)"},
      {"<a>text</a>", "[text]()"},
      {"</a>", "]()"},
      {"<a href='/o'>open", "[open"},
      {"<a href='1'><a href='2'>in</a>out</a>", "[[in](2)out](1)"},
      {"<a href='&amp;'>&amp;</a>", "[&](&amp;)"},
      {"2 * 3 = 6", "2 * 3 = 6"},
      {"<i>i</i><em>e</em><strong>s</strong><code>c</code>", "*i**e***s**`c`"},
      {"<h2>A</h2>text<h6>B</h6>", "## A\r\n\r\ntext\r\n\r\n###### B"},
      {"<h7>x</h7>", "x"},
      {"line1\r\nline2\rline3\nline4", "line1\r\nline2\r\nline3\r\nline4"},
      {"</ul></ol><ul><li>x", "- x"},
      {"\xC2\xA0 <div> x </div> \xE3\x80\x80", "x"},
  };
  for (const auto& [html, expected] : cases) EXPECT_EQ(html_to_markdown(html), expected) << html;
}

TEST(HtmlToMarkdown, BlockBreakLeavesOneEmptyLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"x", "x\n\n"}, {"x\n", "x\n\n"}, {"x\n\n", "x\n\n"}, {"x\n\n\n\n", "x\n\n"},
  };
  // Bound by value because ensure_blank_line edits its argument in place and the table is const.
  for (auto [before, after] : cases) {
    ensure_blank_line(before);
    EXPECT_EQ(before, after);
  }
}

}  // namespace
}  // namespace rararodar
