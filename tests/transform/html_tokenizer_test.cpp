/*
 * Pins the token stream made from HTML, and the entity decoding that is a separate step on text.
 * Tag and attribute names come out in lower case, attributes stay in source order, and comments,
 * doctypes and the like leave no token. Markup that does not form a tag is kept as text rather
 * than dropped. The tables hold each input beside its expected tokens.
 */
#include "transform/html_tokenizer.h"

#include <gtest/gtest.h>

#include <ostream>

namespace rararodar {

// GoogleTest finds this by argument-dependent lookup, so it has to sit in the namespace of
// HtmlToken and not in the unnamed one below.
void PrintTo(const HtmlToken& token, std::ostream* out) {
  // Indexed by the enum value, so the names must keep the order of HtmlTokenKind.
  static constexpr const char* kKinds[] = {"Text", "StartTag", "EndTag"};
  *out << kKinds[static_cast<int>(token.kind)] << "(" << token.text;
  for (const auto& attribute : token.attributes) *out << " " << attribute.name << "=[" << attribute.value << "]";
  *out << ")";
}

namespace {

HtmlToken text(std::string raw) { return {HtmlTokenKind::Text, std::move(raw), {}}; }
HtmlToken start(std::string name, std::vector<HtmlAttribute> attributes = {}) {
  return {HtmlTokenKind::StartTag, std::move(name), std::move(attributes)};
}
HtmlToken end(std::string name) { return {HtmlTokenKind::EndTag, std::move(name), {}}; }

using Tokens = std::vector<HtmlToken>;

TEST(HtmlTokenizer, SplitsMarkupAndText) {
  // Text may arrive as two neighbouring tokens: a failed tag start ends the token before it, and
  // the rest begins a new one at its angle bracket.
  const std::pair<std::string, Tokens> cases[] = {
      {"<p>Hello <b>World</b></p>",
       {start("p"), text("Hello "), start("b"), text("World"), end("b"), end("p")}},
      {"", {}},
      {"plain", {text("plain")}},
      {"<style>p > a { x: 1 }</style>", {start("style"), text("p > a { x: 1 }"), end("style")}},
      // A quote after a "<" hides every later ">", so the rest is text.
      {"<style>a { x: '<' }</style>", {start("style"), text("a { x: '"), text("<' }</style>")}},
      {"a<!-- c -->b<!---->c", {text("a"), text("b"), text("c")}},
      {"<!DOCTYPE html><?xml version='1.0'?><![CDATA[x]]>y", {text("y")}},
      {"<!>x", {text("x")}},
  };
  for (const auto& [html, tokens] : cases) EXPECT_EQ(tokenize_html(html), tokens) << html;
}

TEST(HtmlTokenizer, ReadsTagNamesAndAttributes) {
  // An attribute with no name ends the reading, so =x also costs the b=1 after it. Repeated names
  // are both kept, and a closing slash is dropped even when it touches an unquoted value, as in
  // a.png/.
  const std::pair<std::string, Tokens> cases[] = {
      {"<P CLASS=x>", {start("p", {{"class", "x"}})}},
      {"<a href = 'x y'>", {start("a", {{"href", "x y"}})}},
      {"<a title='a>b'>", {start("a", {{"title", "a>b"}})}},
      {"<a href=x y>", {start("a", {{"href", "x"}, {"y", ""}})}},
      {"<br/>", {start("br")}},
      {"<br />", {start("br")}},
      {"<br>", {start("br")}},
      {"<3 and 4>", {start("3", {{"and", ""}, {"4", ""}})}},
      {"<a b=\"1\" B='2' c=>", {start("a", {{"b", "1"}, {"b", "2"}, {"c", ""}})}},
      {"<a x=\"unclosed>", {text("<a x=\"unclosed>")}},
      {"<a x=b\"c d=\"e>", {start("a", {{"x", "b\"c"}, {"d", "e"}})}},  // unclosed value runs to the end
      {"<a x='it\"s' y=\"it's\">", {start("a", {{"x", "it\"s"}, {"y", "it's"}})}},
      {"<a =x b=1>", {start("a")}},
      {"<a b=1\xC2\xA0" "c>", {start("a", {{"b", "1"}, {"c", ""}})}},  // U+00A0 ends an unquoted value
      {"<a\tb\n=\r'v'>", {start("a", {{"b", "v"}})}},
      {"<img src=a.png/>", {start("img", {{"src", "a.png"}})}},
  };
  for (const auto& [html, tokens] : cases) EXPECT_EQ(tokenize_html(html), tokens) << html;
}

TEST(HtmlTokenizer, ReadsEndTags) {
  // A closing tag may have a hyphen in its name, although the same name in an opening tag makes
  // that tag text.
  const std::pair<std::string, Tokens> cases[] = {
      {"</p >", {end("p")}},
      {"</P/>", {end("p")}},
      {"</ div class=x>", {end("div")}},
      {"</my-tag>", {end("my-tag")}},
      {"</>", {text("</>")}},
      {"<//>", {text("<//>")}},
  };
  for (const auto& [html, tokens] : cases) EXPECT_EQ(tokenize_html(html), tokens) << html;
}

TEST(HtmlTokenizer, KeepsMalformedMarkupAsText) {
  // A space after the bracket is skipped when a usable name follows: 1 < 2 and 3 > 2 yields a tag
  // named 2 whose attributes are "and" and "3".
  const std::pair<std::string, Tokens> cases[] = {
      {"< >", {text("< >")}},
      {"< !x>", {text("< !x>")}},
      {"<my-tag>x", {text("<my-tag>"), text("x")}},
      {"<a.b>", {text("<a.b>")}},
      {"a < b", {text("a "), text("< b")}},
      {"a <", {text("a "), text("<")}},
      {"x<!-- open", {text("x"), text("<!-- open")}},
      {"<a title='>never closed", {text("<a title='>never closed")}},
      {"1 < 2 and 3 > 2", {text("1 "), start("2", {{"and", ""}, {"3", ""}})  , text(" 2")}},
      {"<\xE3\x80\x80>", {text("<\xE3\x80\x80>")}},
  };
  for (const auto& [html, tokens] : cases) EXPECT_EQ(tokenize_html(html), tokens) << html;
}

TEST(HtmlTextEntities, DecodesKnownAndNumericReferences) {
  // Decoding is a single pass, so an escaped ampersand followed by lt; gives the entity's spelling
  // and not a bracket. Surrogates, values above 0x10FFFF and unknown names stay as written. The
  // number 4294967297 is 2^32 + 1, which would wrap to 1 in 32 bits and must not decode.
  const std::pair<std::string, std::string> cases[] = {
      {"&lt;&gt;&amp;&quot;&apos;&#39;&nbsp;", "<>&\"''\xC2\xA0"},
      {"&#65;&#x42;&#X43;", "ABC"},
      {"&#0;", std::string(1, '\0')},
      {"&#x1F600;&#128512;", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
      {"&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
      {"&amp;lt;", "&lt;"},
      {"&#xD800; &#1114112; &bogus; &copy; &LT; &#x; &#; &#-1; &#x4294967296; &#4294967297;",
       "&#xD800; &#1114112; &bogus; &copy; &LT; &#x; &#; &#-1; &#x4294967296; &#4294967297;"},
      {"AT&T", "AT&T"},
      {"a & b &lt; c", "a & b &lt; c"},           // the first ";" closes "& b &lt", an unknown name
      {"&&lt;", "&&lt;"},
      {"&&", "&&"},
      {"&" + std::string(32, 'a') + ";&lt;", "&" + std::string(32, 'a') + ";<"},  // too long: "&" kept alone
      {"&" + std::string(31, 'a') + ";", "&" + std::string(31, 'a') + ";"},
      {"x;&lt", "x;&lt"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(decode_html_text_entities(input), expected) << input;
}

}  // namespace
}  // namespace rararodar
