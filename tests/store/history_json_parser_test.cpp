#include "store/history_document.h"
#include "store/history_json_parser.h"

#include <gtest/gtest.h>

#include <string>

namespace rararodar {
namespace {

// The parallel reader must take exactly what the serial one takes, and give the same value.
void expect_readers_agree(const std::string& text) {
  auto serial = parse_history_json_serially(text);
  auto parallel = parse_history_array_in_parallel(text, 3, kHistoryMaxItems);
  const bool serial_takes_array = serial && serial->is_array();
  EXPECT_EQ(parallel.has_value(), serial_takes_array) << testing::PrintToString(text);
  if (parallel && serial) {
    EXPECT_EQ(*parallel, *serial) << testing::PrintToString(text);
  }
}

TEST(HistoryJsonReaders, ParallelAndSerialAcceptAndRefuseTheSameDocuments) {
  using namespace std::string_literals;
  const std::string cases[] = {
      "[]", " [ ] ", "[1,2,3]", R"([{"a":[1,{"b":"]}"}]},"x\"]",null])", "[[],{},\"\"]",
      // Malformed: a '}' where only ',' or ']' may follow an element, in each place it can stand.
      "[1}2]", "[1}]", "[{}}{}]", R"([{"a":1}},{"b":2}])", "[1,2]}", "[1,2}",
      // Other malformed shapes the splitter must not smooth over.
      "[1,,2]", "[,1]", "[1,]", "[1 2]", "[1]]", "[[1]", "[\"a]", "[1]x", "{\"a\":1}", "1",
      "[1,2]\0 not JSON {{{"s, "[1,\0 2]"s, "[\"\\\"]",
  };
  for (const auto& text : cases) expect_readers_agree(text);
}

// A surrogate escape without its pair names no character: it reads as U+FFFD, in both readers, and nothing
// else in the string changes.
TEST(HistoryJsonReaders, LoneSurrogateEscapesReadAsReplacementCharacters) {
  const struct {
    const char* text;
    const char* read;
  } cases[] = {
      {R"(["a\ud800b"])", "a\xEF\xBF\xBD" "b"},
      {R"(["\udc00"])", "\xEF\xBF\xBD"},
      {R"(["\uD800\u0041"])", "\xEF\xBF\xBD" "A"},
      {R"(["\ud800\ud800\udc00"])", "\xEF\xBF\xBD" "\xF0\x90\x80\x80"},
      {R"(["\udc00\ud800"])", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {R"(["\ud800", "\\ud800"])", "\xEF\xBF\xBD"},
      {R"({"k\ud800": "\ud83d\ude00"})", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = parse_history_json_serially(c.text);
    ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
    expect_readers_agree(c.text);
    if (c.read) {
      EXPECT_EQ((*parsed)[0], c.read);
    } else {
      EXPECT_EQ((*parsed)["k\xEF\xBF\xBD"], "\xF0\x9F\x98\x80");
    }
  }
  // An escaped backslash before "u" is no escape, and a truncated escape is still refused.
  EXPECT_EQ((*parse_history_json_serially(R"(["\\ud800"])"))[0], "\\ud800");
  EXPECT_FALSE(parse_history_json_serially(R"(["\ud800\u12"])").has_value());
  EXPECT_FALSE(parse_history_json_serially(R"(["\ud800)").has_value());
}

TEST(HistoryJsonReaders, LargeDocumentWithAStrayBraceIsRefused) {
  // At 1 MiB and more the document goes through the parallel reader first.
  const std::string big(1 << 20, 'a');
  const std::string stray = "[\"" + big + "\"}\"" + big + "\"]";
  EXPECT_FALSE(parse_history_json(stray).has_value());
  const std::string good = "[\"" + big + "\",\"" + big + "\"]";
  auto parsed = parse_history_json(good);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->size(), 2u);
}

}  // namespace
}  // namespace rararodar
