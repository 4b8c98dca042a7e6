/*
 * Pins how an HTTP status and a response body together become one error code, or none. The first
 * test sends a table of pairs through classify, which flattens the result to an int. The second
 * looks at the search for a status text inside the parsed document, and its last check goes back
 * through classify to show how that search steers the code.
 */
#include "ai/provider_error_answer.h"

#include <gtest/gtest.h>

#include <string>

#include "ai/provider_answers.h"

namespace rararodar {
namespace {

// 255 stands for an accepted answer, so it has to stay apart from the error codes, which the table
// compares as plain ints.
int classify(uint16_t status, std::string_view body) {
  auto result = classify_provider_answer(status, body);
  return result ? 255 : static_cast<int>(result.error());
}

TEST(ClassifyProviderAnswer, ErrorDocumentsAndStatuses) {
  struct Case {
    uint16_t status;
    std::string_view body;
    int expected;
  };
  // A 200 does not settle the matter: an error document sent with it still yields 30, 28 or 27.
  // With 404 the message decides between 30 and 23, while both 401 rows give 21, although a
  // similar key message under 400 gives 27. A body that cannot be parsed, such as "{" under 500,
  // leaves the choice to the status.
  const Case cases[] = {
      {400,
       R"({"error":{"code":400,"message":"API key not valid. Please pass a valid API key.","status":"INVALID_ARGUMENT","details":[{"@type":"type.googleapis.com/google.rpc.ErrorInfo","reason":"API_KEY_INVALID"}]}})",
       28},
      {401, R"({"error":{"message":"Incorrect API key provided. You can find your API key at ...","type":"invalid_request_error"}})",
       21},
      {400, R"({"error":{"message":"Invalid API key provided"}})", 27},
      {401, "Unauthorized", 21},
      {200, R"({"error":{"message":"model xyz not found"}})", 30},
      {404, R"({"error":{"message":"The model is not supported for generateContent."}})", 30},
      {404, R"({"error":{"message":"Not Found"}})", 23},
      {200, R"({"wrapper":{"inner":{"status":"INVALID_ARGUMENT"}}})", 28},
      {400, R"({"error":{"message":"Invalid JSON payload received. Unknown name \"foo\""}})", 29},
      {400, R"({"error":{"message":"Invalid value at 'contents': Unknown name \"x\""}})", 29},
      {429, R"({"error":{"message":"Rate limit reached for gpt-4o"}})", 24},
      {503, R"({"type":"error","error":{"type":"overloaded_error","message":"The model is overloaded"}})", 26},
      {403, "", 22},
      {418, "", 25},
      {500, "{", 26},
      {304, "", 31},
      {100, "", 31},
      {600, "", 31},
      {200, std::string_view(provider_answers::kOpenAi), 255},
      {204, "", 255},
      {200, R"({"error":{"message":42},"status":"API_KEY_INVALID"})", 27},
      {200, R"({"error":"model not found"})", 255},  // the message must sit at /error/message
      {200, R"([{"error":{"message":"model not found"}}])", 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(classify(c.status, c.body), c.expected) << c.status;
  }
}

TEST(FindErrorStatusText, HigherLevelsWinAndOnlyCapitalsCount) {
  auto find = [](std::string_view text) {
    return find_error_status_text(nlohmann::json::parse(text)).value_or("<none>");
  };
  EXPECT_EQ(find(R"({"error":{"status":"INVALID_ARGUMENT","details":[{"reason":"API_KEY_INVALID"}]}})"),
            "INVALID_ARGUMENT");
  EXPECT_EQ(find(R"({"reason":"x","status":"NOT_FOUND"})"), "NOT_FOUND");
  EXPECT_EQ(find(R"({"reason":"api_key_invalid","inner":{"reason":"QUOTA"}})"), "QUOTA");
  EXPECT_EQ(find(R"({"reason":"","status":"NOT_FOUND"})"), "");
  // nlohmann::json keeps object keys sorted, so "a" is visited before "b" whatever their order in
  // the text.
  EXPECT_EQ(find(R"({"b":{"status":"SECOND"},"a":{"status":"FIRST"}})"), "FIRST");
  EXPECT_EQ(find(R"([{"x":1},[{"status":"IN_ARRAY"}]])"), "IN_ARRAY");
  EXPECT_EQ(find(R"({"status":404})"), "<none>");
  // An empty status text stops the search and matches neither text.
  EXPECT_EQ(classify(400, R"({"reason":"","x":{"status":"API_KEY_INVALID"}})"), 25);
}

}  // namespace
}  // namespace rararodar
