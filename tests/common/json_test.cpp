#include "common/json.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace rararodar {
namespace {

std::string nested_arrays(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

JsonReadErrorKind read_error(std::string_view text, JsonReadOptions options = {}) {
  auto result = read_json(text, options);
  EXPECT_FALSE(result.has_value()) << text;
  return result ? JsonReadErrorKind::Syntax : result.error().kind;
}

TEST(JsonReader, RefusesEachKindOfMalformedDocumentWithItsOwnError) {
  JsonReadOptions small;
  small.max_bytes = 8;
  EXPECT_EQ(read_error("[1,2,3,4,5]", small), JsonReadErrorKind::TooLarge);
  EXPECT_EQ(read_error("\xEF\xBB\xBF{}"), JsonReadErrorKind::ByteOrderMark);
  EXPECT_EQ(read_error("{} x"), JsonReadErrorKind::TrailingContent);
  EXPECT_EQ(read_error("{}{}"), JsonReadErrorKind::TrailingContent);
  EXPECT_EQ(read_error("{\"a\":}"), JsonReadErrorKind::Syntax);
  EXPECT_EQ(read_error("\"\xC3\""), JsonReadErrorKind::Syntax);  // truncated UTF-8 inside a string
  EXPECT_EQ(read_error(""), JsonReadErrorKind::Syntax);
}

// The parser underneath stops at a NUL byte as at the end of a C string; nothing may hide behind one.
TEST(JsonReader, RefusesNulAndEverythingAfterIt) {
  using namespace std::string_literals;
  for (const auto& text : {"[1,2]\0 not JSON {{{"s, "{}\0"s, "1\0"s, " [] \0\0"s, "\0"s}) {
    auto value = read_json(text, {});
    EXPECT_FALSE(value.has_value()) << testing::PrintToString(text);
    auto ordered = read_ordered_json(text, {});
    EXPECT_FALSE(ordered.has_value()) << testing::PrintToString(text);
  }
  EXPECT_EQ(read_error("[1,2]\0 x"s), JsonReadErrorKind::TrailingContent);
  EXPECT_EQ(read_error("[1,\0 2]"s), JsonReadErrorKind::Syntax);
  EXPECT_EQ(read_error("\"a\0b\""s), JsonReadErrorKind::Syntax);
}

TEST(JsonReader, AcceptsAsciiWhiteSpaceAroundTheValue) {
  auto value = read_json(" \t\r\n{\"a\": 1}\n\n ", {});
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ((*value)["a"], 1);
}

TEST(JsonReader, NestingLimitIsExactAndDeepInputDoesNotCrash) {
  JsonReadOptions options;
  options.max_depth = 128;
  EXPECT_TRUE(read_json(nested_arrays(128), options).has_value());
  EXPECT_EQ(read_error(nested_arrays(129), options), JsonReadErrorKind::TooDeep);
  options.max_depth = 127;
  EXPECT_EQ(read_error(nested_arrays(128), options), JsonReadErrorKind::TooDeep);
  options.max_bytes = 8 << 20;
  EXPECT_EQ(read_error(std::string(4 << 20, '['), options), JsonReadErrorKind::TooDeep);
}

TEST(JsonReader, DuplicateKeysAreRefusedOnlyWhenAsked) {
  JsonReadOptions strict;
  strict.refuse_duplicate_keys = true;
  auto error = read_json(R"({"a":1,"b":{"a":2},"a":3})", strict);
  ASSERT_FALSE(error.has_value());
  EXPECT_EQ(error.error().kind, JsonReadErrorKind::DuplicateKey);
  EXPECT_NE(error.error().message.find("\"a\""), std::string::npos);

  EXPECT_TRUE(read_json(R"({"a":1,"b":{"a":2}})", strict).has_value());
  auto lenient = read_json(R"({"a":1,"a":3})", {});
  ASSERT_TRUE(lenient.has_value());
  EXPECT_EQ((*lenient)["a"], 3);
}

TEST(JsonReader, OrderedReaderKeepsWrittenOrder) {
  auto value = read_ordered_json(R"({"z":1,"a":{"y":2,"b":3}})", {});
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(write_json_compact(*value), R"({"z":1,"a":{"y":2,"b":3}})");
}

TEST(JsonWriter, PrettyOutputSortsKeysByBytesAndIndentsByTwo) {
  auto value = read_json(R"({"b":[1,{}],"a":"x","\u00e9":[],"B":null})", {});
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(write_json_pretty(*value, true),
            "{\n  \"B\": null,\n  \"a\": \"x\",\n  \"b\": [\n    1,\n    {}\n  ],\n  \"\xC3\xA9\": []\n}\n");
  EXPECT_EQ(write_json_compact(*value), "{\"B\":null,\"a\":\"x\",\"b\":[1,{}],\"\xC3\xA9\":[]}");
}

TEST(JsonWriter, EscapesControlCharactersAndQuotesOnly) {
  nlohmann::json value = std::string("q\"\\\n\t\x01\x7f\xE3\x81\x82");
  EXPECT_EQ(write_json_compact(value), "\"q\\\"\\\\\\n\\t\\u0001\x7f\xE3\x81\x82\"");
}

TEST(JsonWriter, IntegersStayExactAndDoublesTakeTheirShortestForm) {
  auto value = read_json("[18446744073709551615,-9223372036854775808,100.0,1e16,1.5e-7,0.1,1e-5,"
                         "123456789012345678901234567890,-0.0,2.5e-3,9999999999999998.0]",
                         {});
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(write_json_compact(*value),
            "[18446744073709551615,-9223372036854775808,100.0,1e16,1.5e-7,0.1,0.00001,"
            "1.2345678901234568e29,-0.0,0.0025,9999999999999998.0]");
}

TEST(JsonWriter, FormatsDoublesAtTheNotationBoundaries) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {1.0, "1.0"},          {0.001, "0.001"},   {1e15, "1000000000000000.0"}, {1e16, "1e16"},
      {9.99999e-6, "9.99999e-6"}, {-3.25, "-3.25"}, {1.2345678901234568e22, "1.2345678901234568e22"},
      {5e-324, "5e-324"},    {1.7976931348623157e308, "1.7976931348623157e308"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_json_double(c.value), c.text) << c.text;
}

// Plain runs are passed over a word at a time: a character to escape at any place in a word, and after
// bytes of every kind, is still found.
TEST(JsonWriter, FindsEveryCharacterToEscapeInLongPlainRuns) {
  const std::string specials[] = {"\"", "\\", "\n", "\x1f", "\x01"};
  const std::string neighbours[] = {"a", "\x7f", "\x20", "\xE3\x81\x82", "!", "\x21"};
  for (const auto& special : specials) {
    for (const auto& neighbour : neighbours) {
      for (size_t at = 0; at < 20; ++at) {
        std::string text;
        while (text.size() < at) text += neighbour;
        text += special;
        while (text.size() < 40) text += neighbour;
        nlohmann::json expected = text;
        EXPECT_EQ(write_json_compact(nlohmann::json(text)), expected.dump()) << at;
      }
    }
  }
}

TEST(JsonWriter, AnArrayOfElementsReadsAsThePrettyArray) {
  const std::vector<std::vector<nlohmann::json>> arrays = {
      {},
      {nlohmann::json::object()},
      {{{"b", 1}, {"a", {1, 2}}}, nullptr, "text \"quoted\"\n", nlohmann::json::array()},
  };
  for (const auto& elements : arrays) {
    EXPECT_EQ(write_json_pretty_array(elements), write_json_pretty(nlohmann::json(elements)));
    EXPECT_EQ(write_json_pretty_array(elements, 1 << 16), write_json_pretty(nlohmann::json(elements)));
  }
}

}  // namespace
}  // namespace rararodar
