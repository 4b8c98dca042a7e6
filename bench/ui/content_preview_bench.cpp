// The text preview runs on the UI thread for every new clipboard text: the JSON tree and the Markdown
// blocks of a 4 MiB text, and the whole text preview of the same JSON.
#include <benchmark/benchmark.h>

#include <string>

#include "ui/json_tree_rows.h"
#include "ui/markdown_preview.h"
#include "ui/text_preview_model.h"

namespace rararodar {
namespace {

// Two generators build a JSON and a Markdown text that reach this size, and four benchmarks time
// the tree rows, the Markdown blocks and the whole text preview on them. Each benchmark builds its
// text before the timed loop, so generation is not measured, and reports throughput as iterations
// times the real text size.
constexpr size_t kInputBytes = 4u << 20;

// The size is tested before each record goes in, so the text ends less than one record past
// kInputBytes, plus the closing bracket. The comma goes before every record but the first, which
// keeps the array valid JSON.
std::string large_json() {
  std::string text = "[";
  for (int i = 0; text.size() < kInputBytes; ++i) {
    if (i > 0) text += ',';
    // std::to_string writes a double with six decimals, so record 3 gets the score 0.750000.
    text += R"({"id":)" + std::to_string(i) + R"(,"name":"item )" + std::to_string(i) +
            R"(","tags":["a","b"],"ok":true,"score":)" + std::to_string(i * 0.25) + "}";
  }
  return text + "]";
}

std::string large_markdown() {
  std::string text;
  for (int i = 0; text.size() < kInputBytes; ++i) {
    text += "## Part " + std::to_string(i) + "\n- a **bold** point with `code` and [a link](https://x.test)\n"
            "Plain *words* follow here.\n";
  }
  return text;
}

void BM_JsonTreeRows(benchmark::State& state) {
  const std::string text = large_json();
  for (auto _ : state) benchmark::DoNotOptimize(build_json_tree_rows(text, {}));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonTreeRows)->Unit(benchmark::kMillisecond);

void BM_MarkdownBlocks(benchmark::State& state) {
  const std::string text = large_markdown();
  for (auto _ : state) benchmark::DoNotOptimize(build_markdown_blocks(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_MarkdownBlocks)->Unit(benchmark::kMillisecond);

void BM_RichTextPreviewOfJson(benchmark::State& state) {
  const std::string text = large_json();
  for (auto _ : state) benchmark::DoNotOptimize(build_text_preview(text, true));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RichTextPreviewOfJson)->Unit(benchmark::kMillisecond);

void BM_RichTextPreviewOfMarkdown(benchmark::State& state) {
  // The same text as in BM_MarkdownBlocks, so the two figures can be compared directly.
  const std::string text = large_markdown();
  for (auto _ : state) benchmark::DoNotOptimize(build_text_preview(text, true));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RichTextPreviewOfMarkdown)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rararodar
