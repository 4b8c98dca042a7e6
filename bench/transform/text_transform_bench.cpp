#include "transform/html_to_markdown.h"
#include "transform/html_tokenizer.h"
#include "transform/json_text_format.h"
#include "transform/markdown_to_html.h"
#include "transform/text_encodings.h"

#include "transform/text_bench_inputs.h"

#include <benchmark/benchmark.h>

namespace rararodar {
namespace {

void set_bytes(benchmark::State& state, size_t bytes_per_run) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes_per_run));
}

void Base64Encode4MiB(benchmark::State& state) {
  const std::string input = bench::random_bytes(bench::kInputBytes);
  for (auto _ : state) benchmark::DoNotOptimize(encode_base64_text(input));
  set_bytes(state, input.size());
}
BENCHMARK(Base64Encode4MiB)->Unit(benchmark::kMillisecond);

// 4 MiB of Base64 text that holds 3 MiB of UTF-8 text, the usual case.
void Base64Decode4MiB(benchmark::State& state) {
  const std::string input = encode_base64_text(bench::utf8_text(bench::kInputBytes / 4 * 3));
  for (auto _ : state) benchmark::DoNotOptimize(decode_base64_text(input));
  set_bytes(state, input.size());
}
BENCHMARK(Base64Decode4MiB)->Unit(benchmark::kMillisecond);

// 4 MiB of Base64 text that holds random bytes: about half of them become U+FFFD.
void Base64DecodeBinary4MiB(benchmark::State& state) {
  const std::string input = encode_base64_text(bench::random_bytes(bench::kInputBytes / 4 * 3));
  for (auto _ : state) benchmark::DoNotOptimize(decode_base64_text(input));
  set_bytes(state, input.size());
}
BENCHMARK(Base64DecodeBinary4MiB)->Unit(benchmark::kMillisecond);

void JsonFormat4MiB(benchmark::State& state) {
  const std::string input = bench::json_document(bench::kInputBytes);
  for (auto _ : state) benchmark::DoNotOptimize(format_json_text(input));
  set_bytes(state, input.size());
}
BENCHMARK(JsonFormat4MiB)->Unit(benchmark::kMillisecond);

void HtmlToMarkdown4MiB(benchmark::State& state) {
  const std::string input = bench::html_document(bench::kInputBytes);
  for (auto _ : state) benchmark::DoNotOptimize(html_to_markdown(input));
  set_bytes(state, input.size());
}
BENCHMARK(HtmlToMarkdown4MiB)->Unit(benchmark::kMillisecond);

// Inputs full of candidates that never match: each would send a naive forward search to the end of the
// text, so these stay linear only because the searches are remembered.
void MarkdownUnmatchedCandidates4MiB(benchmark::State& state) {
  std::string input;
  while (input.size() < bench::kInputBytes) input += "[a](b **c [d]e ";
  for (auto _ : state) benchmark::DoNotOptimize(markdown_to_html(input));
  set_bytes(state, input.size());
}
BENCHMARK(MarkdownUnmatchedCandidates4MiB)->Unit(benchmark::kMillisecond);

void HtmlEntitiesWithoutNearSemicolon4MiB(benchmark::State& state) {
  const std::string input = std::string(bench::kInputBytes, '&') + ";";
  for (auto _ : state) benchmark::DoNotOptimize(decode_html_text_entities(input));
  set_bytes(state, input.size());
}
BENCHMARK(HtmlEntitiesWithoutNearSemicolon4MiB)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rararodar
