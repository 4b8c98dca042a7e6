/*
 * Pins which model answers are accepted as a recommendation and which refusal code each bad one
 * gets. The answer text and a set of allowed ids go into one check, which returns either the id,
 * confidence and a display reason, or an error. The first test reads the accepted fields; the
 * second reduces results to ints through code_of, to show which check speaks first when several
 * would fail.
 */
#include "ai/recommendation_answer.h"

#include <gtest/gtest.h>

#include <string>

namespace rararodar {
namespace {

const std::set<std::string, std::less<>> kAllowed = {"text.case.snake", "text.trim"};

// Acceptance is -1 because 0 is itself a refusal code.
int code_of(std::string_view answer, const std::set<std::string, std::less<>>& allowed = kAllowed) {
  auto result = check_recommendation_answer(answer, allowed);
  return result ? -1 : static_cast<int>(result.error());
}

TEST(RecommendationAnswer, AcceptsTheObjectOrTheArrayForm) {
  auto object = check_recommendation_answer(
      R"({"transformation_id":"text.case.snake","confidence":0.8,"reason_code":"best-match"})", kAllowed);
  ASSERT_TRUE(object.has_value());
  EXPECT_EQ(object->transformation_id, "text.case.snake");
  EXPECT_EQ(object->reason, "AIが内容形式との一致を検出しました");
  // The size is in UTF-8 bytes: two for "AI" plus 16 Japanese characters of three bytes each, 2 +
  // 48 = 50.
  EXPECT_EQ(object->reason.size(), 50u);
  EXPECT_DOUBLE_EQ(object->confidence, 0.8);

  auto array = check_recommendation_answer(" [\"text.trim\", 0.5, \"best-match\"]\n", kAllowed);
  ASSERT_TRUE(array.has_value());
  EXPECT_EQ(array->transformation_id, "text.trim");
  EXPECT_DOUBLE_EQ(array->confidence, 0.5);
}

TEST(RecommendationAnswer, RefusalCodesInOrderOfTheChecks) {
  // Rows with several errors fix the order: an unlisted id with confidence 7 and reason "nope"
  // gives 2, and a listed id with -0.1 and "nope" gives 3. Both ends of the range 0 to 1 are
  // allowed. Text around the JSON, a quoted number, a missing field and a repeated key all end as
  // 0, before any value is judged.
  const std::pair<std::string_view, int> cases[] = {
      {R"({"transformation_id":"text.trim","confidence":1,"reason_code":"best-match"})", -1},
      {R"({"transformation_id":"text.trim","confidence":0,"reason_code":"best-match"})", -1},
      {R"({"transformation_id":"text.trim","confidence":0.8,"reason_code":"best-match"} That fits best.)", 0},
      {"```json\n{\"transformation_id\":\"text.trim\",\"confidence\":0.8,\"reason_code\":\"best-match\"}\n```", 0},
      {R"({"transformation_id":"text.trim","confidence":"0.8","reason_code":"best-match"})", 0},
      {R"({"transformation_id":"text.trim","confidence":0.8})", 0},
      {R"({"transformation_id":"text.trim","transformation_id":"text.trim","confidence":0.8,"reason_code":"best-match"})", 0},
      {R"({"transformation_id":"text.trim","confidence":0.8,"reason_code":"best-match","reason":"snake"})", 1},
      {R"({"transformation_id":"Text.Trim","confidence":0.8,"reason_code":"best-match"})", 2},
      {R"({"transformation_id":" text.trim","confidence":0.8,"reason_code":"best-match"})", 2},
      {R"({"transformation_id":"text.upper","confidence":7,"reason_code":"nope"})", 2},
      {R"({"transformation_id":"text.trim","confidence":1.0000001,"reason_code":"best-match"})", 3},
      {R"({"transformation_id":"text.trim","confidence":-0.1,"reason_code":"nope"})", 3},
      {R"({"transformation_id":"text.trim","confidence":0.8,"reason_code":"Best-Match"})", 4},
      {R"(["text.trim", 0.5])", 0},
      {"", 0},
  };
  for (const auto& [answer, code] : cases) {
    SCOPED_TRACE(answer);
    EXPECT_EQ(code_of(answer), code);
  }
  // With no allowed ids, even a well-formed answer stops at the id check.
  EXPECT_EQ(code_of(R"({"transformation_id":"text.trim","confidence":0.5,"reason_code":"best-match"})", {}), 2);
}

}  // namespace
}  // namespace rararodar
