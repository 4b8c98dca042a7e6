/*
 * Exercises two URL checks: validate_open_url, which trims its input and gives back either the URL
 * or a rejection code, and is_openable_url, which answers only true or false. The first runs
 * through a table in which each row becomes a test of its own and the whole result is compared, so
 * a refusal must carry the right code. The second is called directly and refuses some forms the
 * first lets through, such as user info before the host or an upper-case scheme.
 */
#include "transform/url_checks.h"

#include <gtest/gtest.h>

#include <string>

namespace rararodar {
namespace {

// The name becomes part of the generated test's name, so it must be unique in the table and hold
// only letters, digits and underscores.
struct OpenUrlCase {
  std::string name;
  std::string input;
  std::string expected;  // the URL, or the rejection code
  bool valid;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// OpenUrlCase. PrintToString escapes tabs and line feeds, which keeps such inputs readable in a
// failure message.
void PrintTo(const OpenUrlCase& c, std::ostream* out) {
  *out << testing::PrintToString(c.input) << (c.valid ? " gives " : " is refused with ") << c.expected;
}

class ValidateOpenUrl : public testing::TestWithParam<OpenUrlCase> {};

TEST_P(ValidateOpenUrl, ChecksLikeDispatch) {
  const auto& c = GetParam();
  auto result = validate_open_url(c.input);
  if (c.valid) {
    EXPECT_EQ(result, c.expected);
  } else {
    EXPECT_EQ(result, std::unexpected(TransformationError::rejected(c.expected)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ValidateOpenUrl,
    testing::Values(OpenUrlCase{"TrimsAsciiSpace", "  https://example.com/a b \n", "https://example.com/a b", true},
                    OpenUrlCase{"TrimsIdeographicSpace", "\u3000http://example.com\u3000", "http://example.com", true},
                    OpenUrlCase{"KeepsUpperCaseScheme", "HTTPS://Example.com", "HTTPS://Example.com", true},
                    OpenUrlCase{"KeepsPercentEscapes", "https://x.test/%41%e9?q=%2F", "https://x.test/%41%e9?q=%2F",
                                true},
                    OpenUrlCase{"KeepsUserInfo", "https://user@host/", "https://user@host/", true},
                    OpenUrlCase{"RefusesFtp", "ftp://example.com", "invalid_url_scheme", false},
                    OpenUrlCase{"RefusesJavascript", "javascript://alert(1)", "invalid_url_scheme", false},
                    OpenUrlCase{"RefusesEmptyHost", "https:///path", "invalid_url", false},
                    OpenUrlCase{"RefusesPortWithoutHost", "https://:8080/", "invalid_url", false},
                    OpenUrlCase{"RefusesQueryWithoutHost", "https://?q", "invalid_url", false},
                    OpenUrlCase{"RefusesBadEscape", "https://x.test/%zz", "invalid_url_encoding", false},
                    OpenUrlCase{"RefusesShortEscape", "https://x.test/%4", "invalid_url_encoding", false},
                    OpenUrlCase{"RefusesTrailingPercent", "https://x.test/100%", "invalid_url_encoding", false},
                    OpenUrlCase{"RefusesNoScheme", "example.com", "invalid_url", false},
                    OpenUrlCase{"RefusesBlank", "   ", "invalid_url", false},
                    OpenUrlCase{"RefusesEmpty", "", "invalid_url", false},
                    OpenUrlCase{"RefusesTab", "https://x.test/a\tb", "invalid_url", false},
                    OpenUrlCase{"RefusesLineFeed", "https://x.test/a\nb", "invalid_url", false},
                    OpenUrlCase{"RefusesNextLine", "https://x.test/\u0085b", "invalid_url", false}),
    [](const testing::TestParamInfo<OpenUrlCase>& info) { return info.param.name; });

TEST(IsOpenableUrl, IsStricterThanTheDispatchCheck) {
  EXPECT_TRUE(is_openable_url("https://example.com/path with spaces"));
  EXPECT_TRUE(is_openable_url("http://example.com"));
  EXPECT_TRUE(is_openable_url("https://[::1]:8443/x?y#z"));
  EXPECT_FALSE(is_openable_url("https://"));
  // The user info, and the upper-case scheme further down, pass validate_open_url in the table
  // above but fail here.
  EXPECT_FALSE(is_openable_url("https://user@example.com/"));
  EXPECT_FALSE(is_openable_url("https://exa mple.com/"));
  EXPECT_FALSE(is_openable_url("https://exa\u00a0mple.com/"));
  EXPECT_FALSE(is_openable_url("HTTPS://example.com/"));
  EXPECT_FALSE(is_openable_url("file:///etc/passwd"));
  EXPECT_FALSE(is_openable_url("ftp://example.com/"));
  EXPECT_FALSE(is_openable_url("https://example.com/a\\b"));
  EXPECT_FALSE(is_openable_url("https://example.com/a\rb"));
  // The explicit length of 23 keeps the NUL and the b after it. Built from the bare literal, the
  // string would end at "a" and hold no NUL to refuse.
  EXPECT_FALSE(is_openable_url(std::string("https://example.com/a\0b", 23)));
  EXPECT_FALSE(is_openable_url(""));
  // The prefix is 14 characters long, so this URL has exactly 32768 and is the longest accepted;
  // the next has 32769 and is refused.
  EXPECT_TRUE(is_openable_url("https://e.com/" + std::string(32768 - 14, 'a')));
  EXPECT_FALSE(is_openable_url("https://e.com/" + std::string(32768 - 13, 'a')));
}

}  // namespace
}  // namespace rararodar
