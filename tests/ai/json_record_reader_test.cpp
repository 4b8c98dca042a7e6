/*
 * Feeds short JSON texts to a JsonRecordCursor and compares the decoded value, or the error kind,
 * with what a table expects. String reads go through read_whole_document, which takes the read as
 * a callback, while the skip and number tests drive a cursor directly.
 */
#include "ai/json_record_reader.h"

#include <gtest/gtest.h>

namespace rararodar {
namespace {

RecordResult<std::string> read_string_document(std::string_view text) {
  return read_whole_document<std::string>(text, [](JsonRecordCursor& cursor) { return cursor.read_string(); });
}

TEST(JsonRecordCursor, StringsAreUnescapedAndCheckedAsUtf8) {
  // The raw literals hand the backslashes to the reader, while the expected side is already
  // decoded by the compiler. The surrogate pair d83d, de00 combines to U+1F600, which is the four
  // UTF-8 bytes F0 9F 98 80.
  const std::pair<std::string_view, std::string_view> accepted[] = {
      {R"("a\"b\\c\/d\b\f\n\r\t")", "a\"b\\c/d\b\f\n\r\t"},
      {R"("\u00e9\u65E5")", "é日"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {"\"日本\"", "日本"},
  };
  for (const auto& [text, expected] : accepted) {
    SCOPED_TRACE(text);
    auto value = read_string_document(text);
    ASSERT_TRUE(value.has_value()) << value.error().message;
    EXPECT_EQ(*value, expected);
  }
  // The byte cases fail as UTF-8: C3 needs a continuation byte and gets '(', and ED A0 80 would
  // encode the surrogate U+D800.
  const std::string_view refused[] = {
      R"("\ud83d")", R"("\ude00")", R"("\ud83dx")", R"("\x")", "\"a\nb\"", "\"\xC3(\"", "\"\xED\xA0\x80\"",
      R"("abc)", R"("\u12")",
  };
  for (std::string_view text : refused) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(read_string_document(text).has_value());
  }
}

TEST(JsonRecordCursor, SkippingChecksSyntaxWithoutNestingLimit) {
  const std::pair<std::string, bool> cases[] = {
      {std::string(100'000, '[') + std::string(100'000, ']'), true},
      {R"({"a":[1,-2.5e+3,true,false,null,"s",{}],"b":{"c":[]}})", true},
      {"[1,]", false},
      {R"({"a":1,})", false},
      {R"({"a" 1})", false},
      {R"({1:2})", false},
      {"[01]", false},
      {"[1.]", false},
      {"[-]", false},
      {"[tru]", false},
      {"[1 2]", false},
      {"[", false},
  };
  for (const auto& [text, accepted] : cases) {
    SCOPED_TRACE(text.substr(0, 40));
    JsonRecordCursor cursor(text);
    auto skipped = cursor.skip_value(false);
    EXPECT_EQ(skipped.has_value() && cursor.finish().has_value(), accepted);
  }
  // The flag passed to skip_value turns the nesting limit on: with false 100,000 levels pass
  // above, with true three levels exceed the limit of 2.
  JsonRecordCursor limited("[[[]]]", 2);
  auto refused = limited.skip_value(true);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, RecordErrorKind::RecursionLimit);
}

TEST(JsonRecordCursor, NumbersAreTypedAsTheRecordAsks) {
  struct Case {
    std::string_view text;
    std::optional<RecordErrorKind> u64_error;
  };
  // 18446744073709551615 is 2^64-1. One more counts as a wrong type, whereas -1 is a wrong value.
  const Case cases[] = {
      {"0", std::nullopt},
      {"18446744073709551615", std::nullopt},
      {"18446744073709551616", RecordErrorKind::InvalidType},
      {"-1", RecordErrorKind::InvalidValue},
      {"1.0", RecordErrorKind::InvalidType},
      {"1e3", RecordErrorKind::InvalidType},
      {"\"1\"", RecordErrorKind::InvalidType},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    JsonRecordCursor cursor(c.text);
    auto value = cursor.read_u64();
    if (c.u64_error) {
      ASSERT_FALSE(value.has_value());
      EXPECT_EQ(value.error().kind, *c.u64_error);
    } else {
      EXPECT_TRUE(value.has_value());
    }
  }
  // Overflow of a double is refused, but underflow is accepted and gives zero.
  JsonRecordCursor big("1e400");
  EXPECT_FALSE(big.read_f64().has_value());
  JsonRecordCursor tiny("1e-400");
  EXPECT_EQ(tiny.read_f64(), 0.0);
  JsonRecordCursor integer("-7");
  EXPECT_EQ(integer.read_f64(), -7.0);
}

}  // namespace
}  // namespace rararodar
