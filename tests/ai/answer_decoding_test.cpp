/*
 * Checks how response bodies from the providers are turned into answer text or image bytes. Most
 * tests are tables of a body and its expected outcome, which small helpers flatten to a string so
 * that successes and errors compare alike. Decoding is strict: a malformed, empty or ambiguous
 * answer becomes an error and not partial text, while an answer stopped at the provider's output
 * limit keeps its text and is marked. Size limits are tried at the exact limit and just past it.
 */
#include "ai/answer_decoding.h"

#include <gtest/gtest.h>

#include <string>

#include "ai/ai_error_kind.h"
#include "ai/provider_answers.h"
#include "common/base64.h"

namespace rararodar {
namespace {

using Kind = AiProviderKind;
namespace answers = provider_answers;

// The prefix makes the cut flag part of the comparison. Errors show as the enum's number, so
// reordering NetworkErrorKind changes what the tables must expect.
std::string error_name(const std::expected<AiAnswerText, NetworkErrorKind>& result) {
  if (!result) return "kind " + std::to_string(static_cast<int>(result.error()));
  return (result->cut ? "cut:" : "text:") + result->text;
}

struct DecodeCase {
  const char* name;
  Kind kind;
  std::string body;
  std::string expected;  // "text:..." or "kind N"
};

// How strict the decoder is differs by provider. Gemini ignores an unknown member in a candidate,
// while an OpenAI message with tool_calls, even an empty list, and an Ollama answer with an
// unknown member are refused. Anthropic refuses an answer with a part that is not text, even if a
// text part follows. More than one candidate or choice is refused, since nothing says which one to
// take.
TEST(DecodeTextAnswer, ProviderAnswers) {
  // In the joined Gemini row the parts are "plan" marked as a thought, "Hel", one without text,
  // and "lo"; the thought and the textless part are skipped, which leaves "Hello". An Ollama
  // answer with done set to false is still accepted.
  const DecodeCase cases[] = {
      {"gemini example", Kind::Gemini, std::string(answers::kGemini), "text:Hello there"},
      {"openai example", Kind::OpenAI, std::string(answers::kOpenAi), "text:Hello! How can I assist you today?"},
      {"anthropic example", Kind::Anthropic, std::string(answers::kAnthropic), "text:Hi! My name is Claude."},
      {"ollama example", Kind::Ollama, std::string(answers::kOllama),
       "text:The sky is blue because of Rayleigh scattering."},
      {"gemini skips thoughts and joins parts", Kind::Gemini,
       R"({"candidates":[{"content":{"parts":[{"text":"plan","thought":true},{"text":"Hel"},{"inlineData":{}},{"text":"lo","thought":false}]}}]})",
       "text:Hello"},
      {"gemini only a thought", Kind::Gemini,
       R"({"candidates":[{"content":{"parts":[{"text":"plan","thought":true}]}}]})", "kind 31"},
      {"gemini no candidate (blocked prompt)", Kind::Gemini,
       R"({"candidates":[],"promptFeedback":{"blockReason":"SAFETY"}})", "kind 31"},
      {"gemini two candidates", Kind::Gemini,
       R"({"candidates":[{"content":{"parts":[{"text":"a"}]}},{"content":{"parts":[{"text":"b"}]}}]})", "kind 31"},
      {"gemini extra member in candidate ignored", Kind::Gemini,
       R"({"candidates":[{"content":{"parts":[{"text":"ok"}]},"toolCalls":[{"x":1}]}]})", "text:ok"},
      {"openai two choices", Kind::OpenAI,
       R"({"choices":[{"message":{"content":"a"}},{"message":{"content":"b"}}]})", "kind 31"},
      {"openai tool call member", Kind::OpenAI,
       R"({"choices":[{"message":{"content":"a","tool_calls":[]}}]})", "kind 31"},
      {"openai refusal without content", Kind::OpenAI,
       R"({"choices":[{"message":{"content":null,"refusal":"I can't help with that."}}]})", "kind 31"},
      {"anthropic tool use part", Kind::Anthropic,
       R"({"content":[{"type":"tool_use","text":"x"}]})", "kind 31"},
      {"anthropic thinking then text", Kind::Anthropic,
       R"({"content":[{"type":"thinking","text":"hm"},{"type":"text","text":"x"}]})", "kind 31"},
      {"anthropic stop reason other than the limit", Kind::Anthropic,
       R"({"content":[{"type":"text","text":"AB"}],"stop_reason":"stop_sequence"})", "text:AB"},
      {"ollama not done", Kind::Ollama, R"({"response":"Hello","done":false})", "text:Hello"},
      {"ollama empty response", Kind::Ollama, R"({"response":""})", "kind 31"},
      {"ollama unknown member", Kind::Ollama, R"({"response":"x","thinking":"y"})", "kind 31"},
      {"nul escape in text", Kind::Ollama, R"({"response":"a\u0000b"})", "kind 31"},
      {"text kept untrimmed", Kind::Ollama, R"({"response":"  spaced \n"})", "text:  spaced \n"},
      {"not json", Kind::OpenAI, "<html>busy</html>", "kind 31"},
      {"empty body", Kind::Gemini, "", "kind 8"},
  };
  // An empty body gives kind 8, as an oversized one does below; a body that has content but no
  // usable text gives kind 31.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error_name(decode_text_answer(c.kind, c.body)), c.expected);
  }
}

// Each provider's own word for its output limit marks the text cut; the text itself is kept, and every
// other reason, or none, leaves it whole. An empty text is refused whatever the reason.
TEST(DecodeTextAnswer, AnAnswerStoppedAtTheOutputLimitKeepsItsTextMarkedCut) {
  // The word for the limit is matched with its exact case and per provider: "max_tokens" marks an
  // Anthropic answer as cut but leaves a Gemini one whole. A reason that is not a string counts as
  // no reason and does not spoil the answer.
  const DecodeCase cases[] = {
      {"gemini limit", Kind::Gemini,
       R"({"candidates":[{"content":{"parts":[{"text":"The first half"}]},"finishReason":"MAX_TOKENS"}]})",
       "cut:The first half"},
      {"gemini stop", Kind::Gemini,
       R"({"candidates":[{"content":{"parts":[{"text":"All"}]},"finishReason":"STOP"}]})", "text:All"},
      {"gemini limit in other case", Kind::Gemini,
       R"({"candidates":[{"content":{"parts":[{"text":"All"}]},"finishReason":"max_tokens"}]})", "text:All"},
      // A thinking model can spend the whole budget before writing any text.
      {"gemini limit without text", Kind::Gemini,
       R"({"candidates":[{"content":{"parts":[]},"finishReason":"MAX_TOKENS"}]})", "kind 31"},
      {"openai limit", Kind::OpenAI,
       R"({"choices":[{"message":{"content":"The first half"},"finish_reason":"length"}]})", "cut:The first half"},
      {"openai stop", Kind::OpenAI, R"({"choices":[{"message":{"content":"All"},"finish_reason":"stop"}]})",
       "text:All"},
      {"openai limit without text", Kind::OpenAI,
       R"({"choices":[{"message":{"content":""},"finish_reason":"length"}]})", "kind 31"},
      {"anthropic limit", Kind::Anthropic,
       R"({"content":[{"type":"text","text":"The first half"}],"stop_reason":"max_tokens"})", "cut:The first half"},
      {"anthropic end of turn", Kind::Anthropic,
       R"({"content":[{"type":"text","text":"All"}],"stop_reason":"end_turn"})", "text:All"},
      {"anthropic reason not a string", Kind::Anthropic,
       R"({"content":[{"type":"text","text":"All"}],"stop_reason":{"max_tokens":true}})", "text:All"},
      {"ollama limit", Kind::Ollama, R"({"response":"The first half","done":true,"done_reason":"length"})",
       "cut:The first half"},
      {"ollama stop", Kind::Ollama, R"({"response":"All","done":true,"done_reason":"stop"})", "text:All"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error_name(decode_text_answer(c.kind, c.body)), c.expected);
  }
}

TEST(DecodeTextAnswer, SizeLimits) {
  const std::string max_text(kMaxAnswerTextBytes, 'x');
  // The limit applies to the decoded text and not to the body, which is longer here because of the
  // JSON around it.
  EXPECT_EQ(decode_text_answer(Kind::Ollama, R"({"response":")" + max_text + "\"}").value().text.size(), kMaxAnswerTextBytes);
  EXPECT_EQ(error_name(decode_text_answer(Kind::Ollama, R"({"response":")" + max_text + "x\"}")), "kind 31");

  // Gemini parts that only together pass the limit.
  const std::string half(kMaxAnswerTextBytes / 2, 'x');
  const std::string two_halves = R"({"candidates":[{"content":{"parts":[{"text":")" + half + R"("},{"text":")" + half +
                                 R"("}]}}]})";
  EXPECT_EQ(decode_text_answer(Kind::Gemini, two_halves).value().text.size(), kMaxAnswerTextBytes);
  // Each part is within the limit on its own, so only a check of the joined length catches the one
  // extra byte.
  const std::string one_more = R"({"candidates":[{"content":{"parts":[{"text":")" + half + R"("},{"text":")" + half +
                               R"("},{"text":"x"}]}}]})";
  EXPECT_EQ(error_name(decode_text_answer(Kind::Gemini, one_more)), "kind 31");

  std::string oversized = R"({"response":"x"})";
  // Spaces after the closing brace keep the JSON valid and its text one character long, so only
  // the body's length can cause the refusal. The body ends up 16 bytes over the limit, the length
  // of the JSON itself.
  oversized.append(kMaxTextAnswerBodyBytes, ' ');
  EXPECT_EQ(error_name(decode_text_answer(Kind::Ollama, oversized)), "kind 8");
}

// The base64 goes into the JSON as it stands. A row can therefore carry a JSON escape, such as the
// backslash and n that turn into a line break only when the body is parsed.
std::string image_answer(std::string_view b64) {
  return R"({"data":[{"b64_json":")" + std::string(b64) + R"("}]})";
}

std::string kind_of(const std::expected<std::vector<std::byte>, NetworkErrorKind>& result) {
  return result ? "png " + std::to_string(result->size()) : "kind " + std::to_string(static_cast<int>(result.error()));
}

TEST(DecodeImageAnswer, TakesOneCanonicalPng) {
  EXPECT_EQ(kind_of(decode_image_answer(provider_answers::kImage)), "png 12");
  // Four base64 characters carry three bytes, so 16 characters give 12 bytes, 11 with one padding
  // sign and 10 with two. In "AAB=" the three characters hold 18 bits for two bytes; the last two
  // bits must be zero, but B is 000001, so the text is not canonical and is refused.
  const std::pair<std::string, std::string_view> cases[] = {
      {image_answer("iVBORw0KGgoAAAA="), "png 11"},
      {image_answer("iVBORw0KGgoAAA=="), "png 10"},
      {R"({"data":[{"b64_json":"iVBORw0KGgoAAAAN","revised_prompt":"x"}],"extra":{}})", "png 12"},
      {R"({"data":[]})", "kind 31"},
      {R"({"data":[{"b64_json":"iVBORw0KGgoAAAAN"},{"b64_json":"iVBORw0KGgoAAAAN"}]})", "kind 31"},
      {R"({"data":[{"url":"https://example.org/a.png"}]})", "kind 31"},
      {image_answer("iVBORw"), "kind 31"},                 // length 6
      {image_answer("iVBO=w0KGgoAAAAN"), "kind 31"},       // padding in a middle group
      {image_answer("iVBORw0KGgoAAAB="), "kind 31"},       // trailing bits set before the padding
      {image_answer("iVBORw0KGgoA\\nAAN"), "kind 31"},     // a line break
      {image_answer("/9j/4AAQSkZJRgAB"), "kind 31"},       // a JPEG
      {image_answer(""), "kind 31"},
      {"not json", "kind 31"},
  };
  for (const auto& [body, expected] : cases) {
    SCOPED_TRACE(body);
    EXPECT_EQ(kind_of(decode_image_answer(body)), expected);
  }
}

TEST(DecodeImageAnswer, DecodedSizeLimit) {
  // Builds base64 for the eight signature bytes followed by zeros, so size must be at least 8.
  // That passes as a PNG here because the decoder does not require valid chunks after the
  // signature.
  auto png_of_size = [](size_t size) {
    std::vector<std::byte> bytes(size, std::byte{0});
    const unsigned char signature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    for (size_t i = 0; i < 8; ++i) bytes[i] = std::byte{signature[i]};
    return base64_encode(bytes);
  };
  EXPECT_EQ(kind_of(decode_image_answer(image_answer(png_of_size(kMaxGeneratedImageBytes)))),
            "png " + std::to_string(kMaxGeneratedImageBytes));
  EXPECT_EQ(kind_of(decode_image_answer(image_answer(png_of_size(kMaxGeneratedImageBytes + 1)))), "kind 8");

  // A fault before the group that passes the limit is reported first; one after it is never reached.
  std::string early_fault = png_of_size(kMaxGeneratedImageBytes + 300);
  // Character 40 opens the eleventh group of four, which holds bytes 30 to 32, far below the
  // limit, so the bad character is met first.
  early_fault[40] = '*';
  EXPECT_EQ(kind_of(decode_image_answer(image_answer(early_fault))), "kind 31");
  std::string late_fault = png_of_size(kMaxGeneratedImageBytes + 300);
  // The 300 extra bytes take up about 400 characters. A fault 20 characters from the end lies well
  // inside them, past the point where the size check has already stopped the decoding.
  late_fault[late_fault.size() - 20] = '*';
  EXPECT_EQ(kind_of(decode_image_answer(image_answer(late_fault))), "kind 8");
  // Text beyond the character limit is reported as kind 31, unlike the kind 8 given for too many
  // decoded bytes.
  EXPECT_EQ(kind_of(decode_image_answer(image_answer(std::string(kMaxImageBase64Chars + 4, 'A')))), "kind 31");
}

}  // namespace
}  // namespace rararodar
