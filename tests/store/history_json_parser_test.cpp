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
