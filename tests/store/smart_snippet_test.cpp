/*
 * Tests the expansion of snippets, in which <date> tags are rendered first and {{...}}
 * placeholders are then replaced from left to right. The values come from a SmartSnippetContext
 * with the typed input, the clipboard text or its error, and a fixed moment, so results do not
 * depend on the clock. An expansion ends as text with an optional caret, as a request for input,
 * or as a failure. The date patterns, the placeholder names, the search for an input label and the
 * analysis are also tested on their own.
 */
#include "store/smart_snippet.h"

#include <gtest/gtest.h>

#include <expected>
#include <string>
#include <vector>

namespace rararodar {
namespace {

using Kind = SmartPlaceholderKind;
using E = SmartSnippetError;
using Problem = SmartSnippetProblem;

// 2026-03-04 05:06:07.089 at +09:00.
const LocalMoment kMoment = local_moment_from_fields(2026, 3, 4, 5, 6, 7, 89, 9 * 60);

// The clipboard is either text or the error met when reading it, so a test can pass
// std::unexpected in its place. An empty input stands for nothing typed yet.
SmartSnippetContext context(std::string input = "typed",
                            std::expected<std::string, SmartSnippetError> clipboard = std::string("clip")) {
  return SmartSnippetContext{std::move(input), std::move(clipboard), kMoment};
}

// Gives a marker text for the other outcomes, so an unexpected failure shows up as a readable
// mismatch.
std::string expanded_text(const SmartSnippetExpansion& expansion) {
  const auto* expanded = std::get_if<SmartSnippetExpanded>(&expansion);
  return expanded ? expanded->text : "<not expanded>";
}

// Empty for an expansion that succeeded and also for one that needs input; only a real failure has
// a value.
std::optional<SmartSnippetError> failure(const SmartSnippetExpansion& expansion) {
  const auto* failed = std::get_if<SmartSnippetFailed>(&expansion);
  return failed ? std::optional<SmartSnippetError>(failed->error) : std::nullopt;
}

TEST(DatePattern, TokensQuotesAndInvalidRuns) {
  // 05:06 at +09:00 is 20:06 UTC on the day before, so the offset has to be subtracted to get the
  // instant.
  EXPECT_EQ(kMoment.unix_ms, 1772568367089);  // 2026-03-03T20:06:07.089Z
  struct Case {
    std::string pattern;
    std::optional<std::string> expected;  // none: invalid
  };
  // Letters outside quotes must form a known token of exactly the right length, so the bare T, "M"
  // and "yyyyy" are invalid, while digits, punctuation and Japanese text are copied. Two quotes in
  // a row close one quoted run and open the next, which is why 'It''s' gives "Its"; a quote inside
  // needs a backslash. In "'open\\'" the last quote is escaped, so the run stays open, and a
  // backslash at the end has nothing to escape.
  const std::vector<Case> cases = {
      {"yyyy/MM/dd", "2026/03/04"},
      {"HH:mm", "05:06"},
      {"yyyy-MM-dd HH:mm:ss.fff zzz", "2026-03-04 05:06:07.089 +09:00"},
      {"yyyy年MM月dd日", "2026年03月04日"},
      {"yyyy-MM-dd'T'HH:mm", "2026-03-04T05:06"},
      {"yyyy-MM-dd\"T\"HH:mm", "2026-03-04T05:06"},
      {"'It''s' HH", "Its 05"},
      {"'It\\'s' HH", "It's 05"},
      {"\\y\\e\\a\\r yyyy", "year 2026"},
      {"", ""},
      {"12:34 -- !!", "12:34 -- !!"},
      {"yyyy-MM-ddTHH:mm", std::nullopt},
      {"M", std::nullopt},
      {"d", std::nullopt},
      {"yy", std::nullopt},
      {"MMM", std::nullopt},
      {"yyyyy", std::nullopt},
      {"hh", std::nullopt},
      {"'open", std::nullopt},
      {"'open\\'", std::nullopt},
      {"HH\\", std::nullopt},
  };
  for (const auto& c : cases) {
    auto result = format_date_pattern(kMoment, c.pattern);
    if (c.expected) {
      ASSERT_TRUE(result.has_value()) << c.pattern;
      EXPECT_EQ(*result, *c.expected) << c.pattern;
    } else {
      ASSERT_FALSE(result.has_value()) << c.pattern;
      EXPECT_EQ(result.error(), DateTagError::InvalidDatePattern) << c.pattern;
    }
  }
}

TEST(DatePattern, OffsetsAndCalendarEdges) {
  EXPECT_EQ(format_date_pattern(local_moment_from_fields(2024, 2, 29, 23, 59, 59, 999, 0),
                                "yyyy-MM-dd HH:mm:ss.fff zzz").value(),
            "2024-02-29 23:59:59.999 +00:00");
  // The sign applies to the whole offset: minus 330 minutes is -05:30, with the minutes shown as
  // positive.
  EXPECT_EQ(format_date_pattern(local_moment_from_fields(1999, 12, 31, 0, 0, 0, 0, -(5 * 60 + 30)),
                                "yyyy-MM-dd HH zzz").value(),
            "1999-12-31 00 -05:30");
  // Years below 1000 are padded to four digits.
  EXPECT_EQ(format_date_pattern(local_moment_from_fields(987, 1, 2, 3, 4, 5, 6, 0), "yyyy").value(), "0987");
  // The same instant shown at two offsets falls on different days.
  const LocalMoment utc = local_moment_from_fields(2026, 3, 3, 20, 6, 7, 89, 0);
  EXPECT_EQ(utc.unix_ms, kMoment.unix_ms);
  EXPECT_EQ(format_date_pattern(utc, "dd HH").value(), "03 20");
}

TEST(SmartPlaceholderKindTest, NamesAndAliases) {
  // Latin names match in either letter case, but the name must match as a whole: surrounding
  // spaces, a trailing digit or an extra brace make it unknown.
  const std::vector<std::pair<std::string, std::optional<Kind>>> cases = {
      {"DATE", Kind::Date},       {"date", Kind::Date},           {"Date", Kind::Date},
      {"日付", Kind::Date},       {"TIME", Kind::Time},           {"時刻", Kind::Time},
      {"時間", Kind::Time},       {"clipboard", Kind::Clipboard}, {"クリップボード", Kind::Clipboard},
      {"INPUT", Kind::Input},     {"入力", Kind::Input},          {"CURSOR", Kind::Cursor},
      {"カーソル", Kind::Cursor}, {" DATE ", std::nullopt},       {"Foo", std::nullopt},
      {"", std::nullopt},         {"DATE2", std::nullopt},        {"{DATE", std::nullopt},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(smart_placeholder_kind(name), kind) << name;
}

TEST(ExpandSmartSnippet, PlaceholderTable) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // Unknown names stay in the text as written. "{{{DATE}}}" is one of them, because the name
  // starts right after the first two braces and reads "{DATE". A blank pattern falls back to the
  // default format, while an empty date tag renders to nothing. The last two cases show that
  // rendered tags are scanned for placeholders: one yields "{{05}}", an unknown name that stays,
  // the other yields "{{DATE}}", which is expanded.
  const std::vector<Case> cases = {
      {"{{DATE}}", "2026/03/04"},
      {"{{TIME}}", "05:06"},
      {"{{DATE:yyyy-MM-dd HH:mm:ss.fff zzz}}", "2026-03-04 05:06:07.089 +09:00"},
      {"{{DATE:}}", "2026/03/04"},
      {"{{DATE:   }}", "2026/03/04"},
      {"{{DATE:yyyy年MM月dd日}}", "2026年03月04日"},
      {"{{DATE:yyyy-MM-dd'T'HH:mm}}", "2026-03-04T05:06"},
      {"{{日付}} {{時間}} {{時刻:HH}}", "2026/03/04 05:06 05"},
      {"[{{CLIPBOARD}}] [{{クリップボード}}]", "[clip] [clip]"},
      {"Hi {{INPUT:名前}}, {{入力}}", "Hi typed, typed"},
      {"{{ DATE }} {{Foo}} {{Foo:bar}}", "{{ DATE }} {{Foo}} {{Foo:bar}}"},
      {"{{{DATE}}}", "{{{DATE}}}"},
      {"a {{DATE", "a {{DATE"},
      {"x}}{{DATE}}", "x}}2026/03/04"},
      {"<date>yyyy</date>", "2026"},
      {"<DATE>yyyy</Date>-<date>MM</DATE>", "2026-03"},
      {"<date></date>|", "|"},
      {"<date>yyyy", "<date>yyyy"},
      {"<date>'{{'HH'}}'</date>", "{{05}}"},
      {"<date>'{{'\"DATE\"'}}'</date>", "2026/03/04"},
  };
  for (const auto& c : cases) EXPECT_EQ(expanded_text(expand_smart_snippet(c.text, context())), c.expected) << c.text;
}

TEST(ExpandSmartSnippet, InsertedValuesAreNotScannedAgain) {
  // Unlike the output of date tags, typed and pasted text goes in literally, so its contents
  // cannot trigger further expansion.
  auto ctx = context("{{DATE}} <date>yyyy</date>", std::string("{{TIME}}"));
  EXPECT_EQ(expanded_text(expand_smart_snippet("{{INPUT}}/{{CLIPBOARD}}", ctx)), "{{DATE}} <date>yyyy</date>/{{TIME}}");
}

TEST(ExpandSmartSnippet, CaretCountsUtf16UnitsBeforeTheFirstCursor) {
  // Both cursor marks vanish from the text, but only the first sets the caret, here after "ab".
  auto result = expand_smart_snippet("ab{{CURSOR}}cd{{CURSOR}}", context());
  auto* expanded = std::get_if<SmartSnippetExpanded>(&result);
  ASSERT_NE(expanded, nullptr);
  EXPECT_EQ(expanded->text, "abcd");
  EXPECT_EQ(expanded->caret_offset, 2u);

  // The emoji is four bytes in UTF-8 but two UTF-16 units, and the kanji is one, so the caret is
  // at 3.
  result = expand_smart_snippet("\xF0\x9F\x98\x80日{{カーソル}}x", context());
  expanded = std::get_if<SmartSnippetExpanded>(&result);
  ASSERT_NE(expanded, nullptr);
  EXPECT_EQ(expanded->caret_offset, 3u);

  // Without a cursor mark the offset is absent, not zero or the end of the text.
  result = expand_smart_snippet("no cursor", context());
  EXPECT_EQ(std::get<SmartSnippetExpanded>(result).caret_offset, std::nullopt);
}

TEST(ExpandSmartSnippet, InputClipboardAndFailureOrder) {
  EXPECT_TRUE(std::holds_alternative<SmartSnippetNeedsInput>(expand_smart_snippet("a {{INPUT:x}} b", context(""))));
  // A failure met before the INPUT placeholder wins; one after it is never reached.
  EXPECT_EQ(failure(expand_smart_snippet("{{DATE:q}} {{INPUT}}", context(""))), E::InvalidDatePattern);
  // The bad pattern stands after INPUT, so the missing input is reported first.
  EXPECT_TRUE(std::holds_alternative<SmartSnippetNeedsInput>(expand_smart_snippet("{{INPUT}} {{DATE:q}}", context(""))));
  // Date tags are rendered before any brace placeholder.
  EXPECT_EQ(failure(expand_smart_snippet("{{INPUT}} <date>q</date>", context(""))), E::InvalidDatePattern);
  const std::unexpected no_text(E::NoClipboardText);
  EXPECT_EQ(failure(expand_smart_snippet("{{CLIPBOARD}}", context("x", no_text))), E::NoClipboardText);
  // The clipboard's error is passed on as it is, whichever it is.
  EXPECT_EQ(failure(expand_smart_snippet("{{CLIPBOARD}}", context("x", std::unexpected(E::OutputTooLong)))),
            E::OutputTooLong);
  // A clipboard error matters only when a CLIPBOARD placeholder is reached.
  EXPECT_EQ(expanded_text(expand_smart_snippet("no clipboard needed", context("x", no_text))), "no clipboard needed");
}

TEST(ExpandSmartSnippet, Limits) {
  std::string placeholders;
  // Unknown names count towards the limit as well: 1024 of them pass unchanged and one more fails.
  for (int i = 0; i < 1024; ++i) placeholders += "{{X}}";
  EXPECT_EQ(expanded_text(expand_smart_snippet(placeholders, context())), placeholders);
  EXPECT_EQ(failure(expand_smart_snippet(placeholders + "{{X}}", context())), E::TooManyPlaceholders);

  // The input limit is inclusive: a text of exactly that many bytes is still expanded.
  EXPECT_EQ(failure(expand_smart_snippet(std::string(kMaxSmartSnippetInputBytes + 1, 'a'), context())),
            E::TextTooLong);
  EXPECT_EQ(expanded_text(expand_smart_snippet(std::string(kMaxSmartSnippetInputBytes, 'a'), context())).size(),
            kMaxSmartSnippetInputBytes);

  // Four copies of a 1 MiB clipboard text reach the output limit exactly; one more byte goes past it.
  const std::string clip(kMaxSmartSnippetOutputBytes / 4, 'c');
  const std::string four = "{{CLIPBOARD}}{{CLIPBOARD}}{{CLIPBOARD}}{{CLIPBOARD}}";
  EXPECT_EQ(expanded_text(expand_smart_snippet(four, context("x", clip))).size(), kMaxSmartSnippetOutputBytes);
  EXPECT_EQ(failure(expand_smart_snippet(four + "!", context("x", clip))), E::OutputTooLong);
  // Date tags that grow past the limit fail while rendering.
  std::string tags;
  // Each tag renders to 150 bytes, so 30,000 of them would give 4,500,000, above the 4,194,304
  // allowed.
  for (int i = 0; i < 30000; ++i) tags += "<date>'" + std::string(150, 'z') + "'</date>";
  EXPECT_EQ(render_date_tags(tags, kMoment).error(), DateTagError::OutputTooLong);
}

TEST(FindSmartSnippetPlaceholders, LabelOfTheFirstInput) {
  // The label is returned with its spaces, and later INPUT placeholders are ignored. A missing or
  // blank label, including one made of ideographic spaces, gives "入力"; no value at all means that
  // there is no complete INPUT placeholder.
  EXPECT_EQ(find_smart_snippet_placeholders("{{DATE}} {{INPUT: お名前 }} {{INPUT:second}}"), " お名前 ");
  EXPECT_EQ(find_smart_snippet_placeholders("{{input}}"), "入力");
  EXPECT_EQ(find_smart_snippet_placeholders("{{入力:\u3000 }}"), "入力");
  EXPECT_EQ(find_smart_snippet_placeholders("{{DATE}} {{CLIPBOARD}} {{INPUT"), std::nullopt);
  EXPECT_EQ(find_smart_snippet_placeholders("<date>x</date>"), std::nullopt);
}

TEST(AnalyzeSmartSnippet, KindsAndProblemsInOrderOfFirstAppearance) {
  struct Case {
    std::string text;
    std::vector<Kind> kinds;
    std::vector<Problem> problems;
  };
  // Each kind and problem is listed once however often it occurs. Date tags are handled before the
  // braces, so DateTag leads even when the tag stands last in the text. An empty date tag is a
  // problem here although it expands to nothing, whereas a blank pattern after DATE or TIME is
  // accepted. An unclosed tag is plain text and reports neither.
  const std::vector<Case> cases = {
      {"plain text", {}, {}},
      {"{{CURSOR}}{{DATE}}{{date}}<date>yyyy</date>", {Kind::DateTag, Kind::Cursor, Kind::Date}, {}},
      {"{{日付}}{{時間}}{{クリップボード}}{{入力:x}}{{カーソル}}",
       {Kind::Date, Kind::Time, Kind::Clipboard, Kind::Input, Kind::Cursor}, {}},
      {"<date></date>", {Kind::DateTag}, {Problem::InvalidDatePattern}},
      {"<date>q</date>{{ DATE }}{{Foo}}", {Kind::DateTag}, {Problem::InvalidDatePattern, Problem::UnknownName}},
      {"{{Foo}}{{TIME:yyyy-MM-ddTHH}}", {Kind::Time}, {Problem::UnknownName, Problem::InvalidDatePattern}},
      {"{{DATE:}}{{TIME:  }}", {Kind::Date, Kind::Time}, {}},
      {"<DATE>yyyy", {}, {}},
  };
  for (const auto& c : cases) {
    const auto analysis = analyze_smart_snippet(c.text);
    EXPECT_EQ(analysis.kinds, c.kinds) << c.text;
    EXPECT_EQ(analysis.problems, c.problems) << c.text;
    EXPECT_EQ(analysis.has_problems(), !c.problems.empty()) << c.text;
  }

  std::string placeholders;
  for (int i = 0; i < 1025; ++i) placeholders += "{{DATE}}";
  EXPECT_EQ(analyze_smart_snippet(placeholders).problems, std::vector{Problem::TooManyPlaceholders});
  // Cuts off one "{{DATE}}" of eight bytes, which leaves exactly the 1024 allowed.
  placeholders.resize(placeholders.size() - 8);
  EXPECT_TRUE(analyze_smart_snippet(placeholders).problems.empty());

  // A text over the limit is not analysed further, so the unknown name at its end goes unreported.
  const auto too_long = analyze_smart_snippet(std::string(kMaxSmartSnippetInputBytes + 1, 'a') + "{{Foo}}");
  EXPECT_TRUE(too_long.kinds.empty());
  EXPECT_EQ(too_long.problems, std::vector{Problem::TextTooLong});
}

}  // namespace
}  // namespace rararodar
