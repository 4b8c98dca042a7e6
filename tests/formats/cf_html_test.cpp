#include "formats/cf_html.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace rararodar {
namespace {

using Error = ClipboardDataError;
constexpr std::uint64_t MAX = 8'388'608;

std::string digits10(std::uint64_t value) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%010llu", static_cast<unsigned long long>(value));
  return buffer;
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// Builds a document from header lines (joined with CR LF) and an HTML body. In the header, {SH} {EH} {SF} {EF}
// become the true offsets (10 digits, so the header length does not depend on them); {SF} and {EF} are the
// bounds of the text between "[[" and "]]" in the body, which are removed.
std::string make_document(const std::vector<std::string>& header_lines, std::string body) {
  std::string header;
  for (const auto& line : header_lines) header += line + "\r\n";
  std::string probe = header;
  for (const char* key : {"{SH}", "{EH}", "{SF}", "{EF}"}) replace_all(probe, key, "0000000000");
  const size_t header_bytes = probe.size();
  const size_t open = body.find("[[");
  body.erase(open, 2);
  const size_t close = body.find("]]");
  body.erase(close, 2);
  replace_all(header, "{SH}", digits10(header_bytes));
  replace_all(header, "{EH}", digits10(header_bytes + body.size()));
  replace_all(header, "{SF}", digits10(header_bytes + open));
  replace_all(header, "{EF}", digits10(header_bytes + close));
  return header + body;
}

TEST(BuildCfHtmlDocument, SingleLetterLayout) {
  auto html = build_cf_html_document("b", MAX);
  ASSERT_TRUE(html.has_value());
  EXPECT_EQ(html->document(),
            "Version:1.0\r\nStartHTML:0000000105\r\nEndHTML:0000000170\r\nStartFragment:0000000137\r\n"
            "EndFragment:0000000138\r\n<html><body><!--StartFragment-->b<!--EndFragment--></body></html>");
  EXPECT_EQ(html->start_html(), 105u);
  EXPECT_EQ(html->end_html(), 170u);
  EXPECT_EQ(html->start_fragment(), 137u);
  EXPECT_EQ(html->end_fragment(), 138u);
  EXPECT_EQ(cf_html_fragment(*html), "b");
}

TEST(BuildCfHtmlDocument, Limits) {
  auto exact = build_cf_html_document(std::string(MAX - 169, 'x'), MAX);
  ASSERT_TRUE(exact.has_value());
  EXPECT_EQ(exact->document().size(), MAX);
  auto over = build_cf_html_document(std::string(MAX - 168, 'x'), MAX);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error(), Error::LimitExceeded);

  EXPECT_EQ(build_cf_html_document("", MAX).error(), Error::Empty);
  EXPECT_EQ(build_cf_html_document(std::string("a\0b", 3), MAX).error(), Error::EmbeddedNul);
}

TEST(BuildCfHtmlDocument, FragmentHoldingEndMarkerIsCutThere) {
  auto html = build_cf_html_document("one<!--EndFragment-->two", MAX);
  ASSERT_TRUE(html.has_value());
  EXPECT_EQ(cf_html_fragment(*html), "one");
}

TEST(BuildCfHtmlDocument, MultiByteFragmentRoundTrips) {
  const std::string fragment = "<b>\xE6\x97\xA5\xE6\x9C\xAC</b> \xF0\x9F\x98\x80";
  auto html = build_cf_html_document(fragment, MAX);
  ASSERT_TRUE(html.has_value());
  EXPECT_EQ(cf_html_fragment(*html), fragment);
  auto reparsed = parse_cf_html(html->document(), MAX);
  ASSERT_TRUE(reparsed.has_value());
  EXPECT_EQ(*reparsed, *html);
}

struct ParseCase {
  const char* what;
  std::string document;
  std::optional<Error> error;
  std::string fragment = {};
  std::string html = {};  // document[start_html, end_html)
};

std::vector<ParseCase> parse_cases() {
  const std::string body = "<html><body><!--StartFragment-->[[hi]]<!--EndFragment--></body></html>";
  const std::string plain_body = "<html><body>[[hi]]</body></html>";
  const std::string full_html = "<html><body><!--StartFragment-->hi<!--EndFragment--></body></html>";
  return {
      {"fields in another order with extra lines and version 0.9",
       make_document({"SourceURL:https://example.invalid/", "EndFragment:{EF}", "Version:0.9", "StartFragment:{SF}",
                      "EndHTML:{EH}", "StartHTML:{SH}"},
                     plain_body),
       std::nullopt, "hi", "<html><body>hi</body></html>"},
      {"comment markers win over wrong header offsets",
       make_document(
           {"Version:1.0", "StartHTML:{SH}", "EndHTML:{EH}", "StartFragment:0000000000", "EndFragment:0000000001"},
           body),
       std::nullopt, "hi", full_html},
      {"no markers and no StartFragment",
       make_document({"Version:1.0", "StartHTML:{SH}", "EndHTML:{EH}", "EndFragment:{EF}"}, plain_body),
       Error::InvalidCfHtml},
      {"start marker without end marker uses the header",
       make_document({"Version:1.0", "StartHTML:{SH}", "EndHTML:{EH}", "StartFragment:{SF}", "EndFragment:{EF}"},
                     "<html><!--StartFragment-->[[x]]</html>"),
       std::nullopt, "x", "<html><!--StartFragment-->x</html>"},
      {"no EndHTML ends the HTML at the end of the document",
       make_document({"Version:1.0", "StartHTML:{SH}"}, body + "tail"), std::nullopt, "hi", full_html + "tail"},
      {"StartHTML twice: bounds from the tags",
       make_document({"Version:1.0", "StartHTML:{SH}", "StartHTML:{SH}", "EndHTML:0000000001"}, "junk" + body + "junk"),
       std::nullopt, "hi", full_html},
      {"StartHTML twice without tags",
       make_document({"Version:1.0", "StartHTML:{SH}", "StartHTML:{SH}", "StartFragment:{SF}", "EndFragment:{EF}"},
                     "<p>[[hi]]</p>"),
       Error::InvalidCfHtml},
      {"StartHTML 0", "Version:1.0\r\nStartHTML:0\r\n<html><!--StartFragment-->a<!--EndFragment--></html>",
       Error::InvalidCfHtml},
      {"StartHTML above 65536",
       "Version:1.0\r\nStartHTML:65537\r\n" + std::string(70'000, ' ') +
           "<html><!--StartFragment-->a<!--EndFragment--></html>",
       Error::InvalidCfHtml},
      {"StartHTML beyond the document",
       "Version:1.0\r\nStartHTML:900\r\n<html><!--StartFragment-->a<!--EndFragment--></html>", Error::InvalidCfHtml},
      {"space after the colon", "Version:1.0\r\nStartHTML: 40\r\n<html><!--StartFragment-->a<!--EndFragment--></html>",
       Error::InvalidCfHtml},
      {"StartHTML overflows 64 bits",
       "Version:1.0\r\nStartHTML:99999999999999999999\r\n<html><!--StartFragment-->a<!--EndFragment--></html>",
       Error::SizeOverflow},
      {"no StartHTML line", "Version:1.0\r\n<html><!--StartFragment-->a<!--EndFragment--></html>",
       Error::InvalidCfHtml},
      {"no version line", make_document({"StartHTML:{SH}", "EndHTML:{EH}"}, body), Error::InvalidCfHtml},
      {"version line with trailing CRs", make_document({"Version:1.0\r\r", "StartHTML:{SH}"}, body), std::nullopt, "hi",
       full_html},
      {"invalid UTF-8 in the header", make_document({"Version:1.0", "X:\xFF", "StartHTML:{SH}"}, body),
       Error::InvalidCfHtml},
      {"invalid UTF-8 in the fragment",
       make_document({"Version:1.0", "StartHTML:{SH}"}, "<html><!--StartFragment-->[[\xC3]]<!--EndFragment--></html>"),
       Error::InvalidCfHtml},
      {"invalid bytes after EndHTML are kept",
       make_document({"Version:1.0", "StartHTML:{SH}", "EndHTML:{EH}"}, body) + "\xFF\xFE", std::nullopt, "hi",
       full_html},
      {"EndHTML beyond the document", make_document({"Version:1.0", "StartHTML:{SH}", "EndHTML:0000099999"}, body),
       Error::InvalidCfHtml},
      {"fragment outside the HTML",
       make_document({"Version:1.0", "StartHTML:{SH}", "EndHTML:{EH}", "StartFragment:0000000001", "EndFragment:{EF}"},
                     plain_body),
       Error::InvalidCfHtml},
      {"empty", "", Error::Empty},
      {"NUL byte", std::string("Version:1.0\r\nStartHTML:1\0", 25), Error::EmbeddedNul},
  };
}

TEST(ParseCfHtml, Table) {
  for (auto& c : parse_cases()) {
    const std::string document = c.document;
    auto html = parse_cf_html(c.document, MAX);
    if (c.error) {
      ASSERT_FALSE(html.has_value()) << c.what;
      EXPECT_EQ(html.error(), *c.error) << c.what;
      continue;
    }
    ASSERT_TRUE(html.has_value()) << c.what << ": " << clipboard_data_error_name(html.error());
    EXPECT_EQ(html->document(), document) << c.what;
    EXPECT_EQ(cf_html_fragment(*html), c.fragment) << c.what;
    EXPECT_EQ(document.substr(html->start_html(), html->end_html() - html->start_html()), c.html) << c.what;
  }
}

// Where the fragment comes from: a pair of comment markers (the first start marker and the first end marker
// after it) whatever the header says; the header's StartFragment and EndFragment only without such a pair.
TEST(ParseCfHtml, CommentMarkersBeforeHeaderOffsets) {
  const std::vector<std::string> header = {"Version:1.0", "StartHTML:{SH}", "EndHTML:{EH}", "StartFragment:{SF}",
                                           "EndFragment:{EF}"};
  struct Case {
    const char* what;
    std::vector<std::string> header;
    std::string body;  // "[[" and "]]" mark where the header's StartFragment and EndFragment point
    std::optional<std::string> fragment;  // none: InvalidCfHtml
  };
  const std::vector<Case> cases = {
      {"header bounds on the markers' fragment", header,
       "<html><body><!--StartFragment-->[[hi]]<!--EndFragment--></body></html>", "hi"},
      {"header bounds around the whole body", header,
       "[[<html><body><!--StartFragment-->hi<!--EndFragment--></body></html>]]", "hi"},
      {"header bounds holding both markers", header,
       "<html>[[<p><!--StartFragment-->hi<!--EndFragment--></p>]]</html>", "hi"},
      {"header bounds inside the fragment", header,
       "<html><body><!--StartFragment-->h[[i]]<!--EndFragment--></body></html>", "hi"},
      {"header bounds before the markers", header,
       "<html>[[<p>]]<!--StartFragment-->hi<!--EndFragment--></html>", "hi"},
      {"no StartFragment or EndFragment in the header",
       {"Version:1.0", "StartHTML:{SH}", "EndHTML:{EH}", "X:{SF}{EF}"},
       "<html>[[<!--StartFragment-->hi<!--EndFragment-->]]</html>", "hi"},
      {"StartFragment given twice", {"Version:1.0", "StartHTML:{SH}", "StartFragment:{SF}", "StartFragment:{SF}",
                                     "EndFragment:{EF}"},
       "<html>[[<!--StartFragment-->hi<!--EndFragment-->]]</html>", "hi"},
      {"first start marker and the first end marker after it", header,
       "<html>[[<!--StartFragment-->a<!--EndFragment-->b<!--StartFragment-->c<!--EndFragment-->]]</html>", "a"},
      {"start marker only: the header", header, "<html><!--StartFragment-->[[x]]</html>", "x"},
      {"end marker only: the header", header, "<html>[[x]]<!--EndFragment--></html>", "x"},
      {"end marker before the start marker: the header", header,
       "<html>[[a<!--EndFragment-->b<!--StartFragment-->c]]</html>",
       "a<!--EndFragment-->b<!--StartFragment-->c"},
      {"start marker only and no header bounds", {"Version:1.0", "StartHTML:{SH}", "EndHTML:{EH}", "X:{SF}{EF}"},
       "<html><!--StartFragment-->[[x]]</html>", std::nullopt},
  };
  for (const auto& c : cases) {
    auto html = parse_cf_html(make_document(c.header, c.body), MAX);
    if (!c.fragment) {
      ASSERT_FALSE(html.has_value()) << c.what;
      EXPECT_EQ(html.error(), Error::InvalidCfHtml) << c.what;
      continue;
    }
    ASSERT_TRUE(html.has_value()) << c.what << ": " << clipboard_data_error_name(html.error());
    EXPECT_EQ(cf_html_fragment(*html), *c.fragment) << c.what;
  }
}

TEST(ParseCfHtml, LengthAboveMaximum) {
  auto html = build_cf_html_document("abc", MAX).value();
  auto result = parse_cf_html(html.document(), html.document().size() - 1);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), Error::LimitExceeded);
}

TEST(ReadCfHtmlHeaderField, Table) {
  struct Case {
    const char* header;
    std::optional<std::uint64_t> value;
  };
  const std::vector<Case> cases = {
      {"Version:1.0\r\nEndHTML:0000000170\r\n", 170},
      {"EndHTML:12\nEndHTMLX:3\n", 12},  // a longer name is another field
      {"EndHTML:12", 12},
      {"EndHTML:\r\n", std::nullopt},
      {"EndHTML:1 2\r\n", std::nullopt},
      {"EndHTML:+12\r\n", std::nullopt},
      {"EndHTML:12\r\nEndHTML:12\r\n", std::nullopt},
      {"EndHTML:18446744073709551615", UINT64_MAX},
      {"EndHTML:18446744073709551616", std::nullopt},
      {"XEndHTML:5", std::nullopt},
      {"endhtml:5", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_cf_html_header_field(c.header, "EndHTML"), c.value) << c.header;
  }
}

TEST(FindHtmlTag, Table) {
  EXPECT_EQ(find_html_tag("abc<html>"), 3u);
  EXPECT_EQ(find_html_tag("<HTML>"), std::nullopt);
  EXPECT_EQ(find_html_tag("<htm"), std::nullopt);
  EXPECT_EQ(find_html_tag("<html"), 0u);
}

}  // namespace
}  // namespace rararodar
