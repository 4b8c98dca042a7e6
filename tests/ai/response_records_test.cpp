/*
 * Pins how strictly the JSON answer of each provider is read into its record. Every test hands a
 * reader and a table of bodies to expect_table, which compares only whether the body was accepted.
 * The tables differ on purpose, because the readers do: Gemini skips unknown keys where the others
 * shown here refuse them. All five also take records in array form, with the fields given by
 * position. An empty list of candidates, choices, images or content blocks still counts as a
 * well-formed record.
 */
#include "ai/response_records.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ai/provider_answers.h"

namespace rararodar {
namespace {

namespace answers = provider_answers;

// The body is an owning string because some rows are put together at run time with nested_arrays.
struct RecordCase {
  std::string body;
  bool accepted;
};

template <typename Read>
void expect_table(Read read, std::initializer_list<RecordCase> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto result = read(c.body);
    // The reader's message is added only on failure, since error() may not be called on a result
    // that holds a value.
    EXPECT_EQ(result.has_value(), c.accepted) << (result ? "" : result.error().message);
  }
}

// For 2 levels this gives "[[]]": valid JSON that holds nothing but depth.
std::string nested_arrays(size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// In array form each bracket is one record or list. In [[[{"parts":[]}]]] the outer array is the
// response, the next the candidate list and the third a candidate whose first field is the content
// object. The longer row carries on through content, parts list and part. A candidate needs its
// content, so an empty array fails there, while a part has no required field.
TEST(GeminiRecords, AcceptedAndRefused) {
  // Counts must be written as whole, non-negative numbers: 1.0 is refused, and
  // 18446744073709551615, the largest 64-bit value, is the last one to pass. avgLogprobs may be
  // negative. A known key may not appear twice, even if its first value was null, and keys are
  // case-sensitive. The value of an unknown key may be 500 levels deep but must still be valid
  // JSON. Only whitespace may follow the document.
  expect_table(read_gemini_response, {
      {std::string(answers::kGemini), true},
      {R"({"candidates":[]})", true},
      {R"(["candidates"])", false},
      {R"([[]])", true},
      {R"([[[{"parts":[]}]]])", true},                   // a candidate as [content]
      {R"([[[[[["AB",false]]]]]])", true},               // array forms all the way down
      {R"({"candidates":[[]]})", false},                 // a candidate as an empty array
      {R"({"candidates":[{"content":{"parts":[[]]}}]})", true},  // a part may be an empty array
      {R"({})", false},
      {R"({"candidates":null})", false},
      {R"({"candidates":[null]})", false},
      {R"({"candidates":[{}]})", false},
      {R"({"candidates":[{"content":null}]})", false},
      {R"({"candidates":[{"content":{"role":"model"}}]})", false},
      {R"({"candidates":[{"content":{"parts":[{"thought":null}]}}]})", false},
      {R"({"candidates":[{"content":{"parts":[{"text":null,"text":"x"}]}}]})", false},
      {R"({"candidates":[{"content":{"parts":[{"text":null}]},"finishReason":null}]})", true},
      {R"({"candidates":[{"content":{"parts":[]},"index":-1}]})", false},
      {R"({"candidates":[{"content":{"parts":[]},"index":1.5}]})", false},
      {R"({"candidates":[{"content":{"parts":[]},"tokenCount":1.0}]})", false},
      {R"({"candidates":[{"content":{"parts":[]},"index":18446744073709551615}]})", true},
      {R"({"candidates":[{"content":{"parts":[]},"index":18446744073709551616}]})", false},
      {R"({"candidates":[{"content":{"parts":[]},"avgLogprobs":-1}]})", true},
      {R"({"candidates":[],"modelVersion":2})", false},
      {R"({"candidates":[],"usageMetadata":"any"})", true},
      {R"({"candidates":[],"unknown":)" + nested_arrays(500) + "}", true},  // skipped: syntax only
      {R"({"candidates":[],"unknown":[}])", false},
      {R"({"candidates":[],"candidates":[]})", false},
      {R"({"Candidates":[]})", false},
      {R"({"candidates":[]} )" "\n", true},
      {R"({"candidates":[]} x)", false},
      {R"( )", false},
  });
}

// An unknown key is refused at the top, in a choice and in a message, even when its value is null.
// system_fingerprint takes a string or a number, while service_tier refuses a number. annotations
// may be null or an array with elements of any type, but no object or string. In [[[["x"]]]] the
// brackets are response, choice list, choice and message, so "x" lands in the content.
TEST(OpenAiRecords, AcceptedAndRefused) {
  expect_table(read_openai_response, {
      {std::string(answers::kOpenAi), true},
      {R"({"choices":[]})", true},
      {R"({"choices":[],"system_fingerprint":"fp_1"})", true},
      {R"({"choices":[],"system_fingerprint":7})", true},
      {R"({"choices":[],"service_tier":7})", false},
      {R"({"choices":[],"created":1.5})", false},
      {R"({"choices":[],"created":-1})", false},
      {R"({"choices":[],"extra":null})", false},
      {R"({"choices":[{"message":{"content":"x"},"extra":1}]})", false},
      {R"({"choices":[{"message":{"content":"x","Content":"y"}}]})", false},
      {R"({"choices":[{"message":{"content":"x","annotations":null}}]})", true},
      {R"({"choices":[{"message":{"content":"x","annotations":[1,"a",{}]}}]})", true},
      {R"({"choices":[{"message":{"content":"x","annotations":{}}}]})", false},
      {R"({"choices":[{"message":{"content":"x","annotations":"a"}}]})", false},
      {R"({"choices":[{"message":{"content":null,"content":"x"}}]})", false},
      {R"({"choices":[{"message":{"role":"assistant"}}]})", false},
      {R"({"choices":[{"message":null}]})", false},
      {R"([[[["x"]]]])", true},
      {R"([[], null, null, null, null, null, null, null, null])", false},  // nine elements for eight fields
  });
}

// "data" is required and may be empty, but each item in it needs a string in b64_json. [[["x"]]]
// is response, data list and item; with the "x" gone, the item lacks that field and is refused.
TEST(ImageRecords, AcceptedAndRefused) {
  expect_table(read_image_response, {
      {std::string(answers::kImage), true},
      {R"({"data":[]})", true},
      {R"({"data":[{"b64_json":"x","url":null}],"background":"opaque"})", true},
      {R"({"data":[{}]})", false},
      {R"({"data":[{"b64_json":null}]})", false},
      {R"({"data":null})", false},
      {R"({"created":1})", false},
      {R"({"data":[],"created":-1})", false},
      {R"([[["x"]]])", true},
      {R"([[[]]])", false},
  });
}

// A content block needs both type and text, in that order when given as an array. stop_reason
// takes any JSON value. The value of usage is held to a depth limit, unlike an unknown Gemini key:
// the object around it adds one level, so 126 nested arrays make 127 levels and pass, and 127 make
// 128 and fail.
TEST(AnthropicRecords, AcceptedAndRefused) {
  expect_table(read_anthropic_response, {
      {std::string(answers::kAnthropic), true},
      {R"({"content":[],"model":null})", true},
      {R"({"content":[],"model":null,"model":"m"})", false},
      {R"({"content":null})", false},
      {R"({})", false},
      {R"({"content":[{"type":"text","text":"x","citations":null}]})", false},
      {R"({"content":[{"type":"text"}]})", false},
      {R"({"content":[{"text":"x"}]})", false},
      {R"({"content":[["text","AB"]]})", true},
      {R"({"content":[["text"]]})", false},
      {R"({"Content":[]})", false},
      {R"({"content":[],"stop_reason":{"any":[1]}})", true},
      {R"({"content":[],"usage":)" + nested_arrays(126) + "}", true},
      {R"({"content":[],"usage":)" + nested_arrays(127) + "}", false},
  });
}

// The way a number is written matters, not only its value: 1.0 and 1e2 are whole but refused as
// eval_count. done may be null but not the string "true". Only response is required, and it comes
// first in array form, so ["x"] is a full answer and [] is not.
TEST(OllamaRecords, AcceptedAndRefused) {
  expect_table(read_ollama_response, {
      {std::string(answers::kOllama), true},
      {R"({"response":"x","context":[0,18446744073709551615]})", true},
      {R"({"response":"x","context":[1,null]})", false},
      {R"({"response":"x","context":[-1]})", false},
      {R"({"response":"x","eval_count":-1})", false},
      {R"({"response":"x","eval_count":1.5})", false},
      {R"({"response":"x","eval_count":1.0})", false},
      {R"({"response":"x","eval_count":1e2})", false},
      {R"({"response":"x","done":"true"})", false},
      {R"({"response":"x","done":null})", true},
      {R"({"response":null})", false},
      {R"({"model":"m"})", false},
      {R"({"response":"x","thinking":""})", false},
      {R"(["x"])", true},
      {R"([])", false},
  });
}

}  // namespace
}  // namespace rararodar
