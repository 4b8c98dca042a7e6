/*
 * Times the decoding of provider answers at their size limits and the encoding of a large prompt,
 * with no network involved. Each benchmark builds its input once before the timed loop, so only
 * the codec call is measured, and reports throughput over the bytes that call takes in.
 */
#include "ai/answer_decoding.h"
#include "ai/request_encoding.h"
#include "common/base64.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace rararodar;

// The largest text answer: 2 MiB of Japanese text (escaped and raw) in a Gemini answer.
void BM_DecodeLargestGeminiAnswer(benchmark::State& state) {
  std::string text;
  while (text.size() + 12 <= kMaxAnswerTextBytes) text += "日本語\\n\\u3042";
  const std::string body = R"({"candidates":[{"content":{"parts":[{"text":")" + text +
                           R"("}],"role":"model"},"finishReason":"STOP"}],"usageMetadata":{"totalTokenCount":6}})";
  for (auto _ : state) benchmark::DoNotOptimize(decode_text_answer(AiProviderKind::Gemini, body));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.size()));
}
BENCHMARK(BM_DecodeLargestGeminiAnswer);

// The largest generated image: 4 MiB of PNG bytes in Base64.
void BM_DecodeLargestImageAnswer(benchmark::State& state) {
  std::string png(kMaxGeneratedImageBytes, '\0');
  // Eight bytes replace eight, so the size stays exactly at the limit.
  png.replace(0, 8, "\x89PNG\r\n\x1a\n");
  const std::string body = R"({"data":[{"b64_json":")" + base64_encode(png) + R"("}]})";
  for (auto _ : state) benchmark::DoNotOptimize(decode_image_answer(body));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.size()));
}
BENCHMARK(BM_DecodeLargestImageAnswer);

// Throughput here counts the raw prompt, not the longer escaped request.
void BM_EncodeLargeTextRequest(benchmark::State& state) {
  AiProviderConfiguration configuration{
      .model_id = "llama3",
      .endpoint = *parse_provider_base_url(AiProviderKind::Ollama, "http://127.0.0.1:11434"),
      .consent_disclosure_identifier = std::string(kConsentDisclosureIdentifier),
      .timeout_seconds = 30,
      .timeout_nanoseconds = 0,
      .provider_kind = AiProviderKind::Ollama,
      .api_key = std::nullopt,
  };
  // Each 14-byte piece holds two quotes and a newline, which JSON must escape, beside nine bytes
  // of multibyte text.
  std::string prompt;
  while (prompt.size() + 10 <= 2'000'000) prompt += "日本語 \"q\"\n";
  for (auto _ : state) benchmark::DoNotOptimize(encode_text_request(configuration, prompt));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(prompt.size()));
}
BENCHMARK(BM_EncodeLargeTextRequest);

}  // namespace
