// The snippet list is rebuilt on every keystroke of the search field, and the preview cuts texts of up
// to a megabyte: both must stay well inside a frame.
#include "app/snippets_page/snippet_list.h"
#include "app/snippets_page/snippet_preview.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace rararodar {
namespace {

std::vector<SnippetItem> full_store() {
  std::vector<SnippetItem> snippets(kMaxSnippets);
  for (size_t i = 0; i < snippets.size(); ++i) {
    auto& item = snippets[i];
    item.id = "00000000-0000-4000-8000-" + std::to_string(100000000000 + i);
    item.title = "Snippet title " + std::to_string(i);
    item.group = "Group " + std::to_string(i % 20);
    item.updated_at = "2026-03-04T05:06:07.123";
    item.text = std::string(2000, 'x') + " 本文 " + std::to_string(i);
    item.description = item.text->substr(0, 80);
    item.memo = "memo";
    item.content.text = item.text;
    item.content.kinds = 1;
  }
  return snippets;
}

void BM_BuildSnippetListWithSearch(benchmark::State& state) {
  const auto snippets = full_store();
  for (auto _ : state) {
    auto view = build_snippet_list(snippets, "本文 99", "All", true);
    benchmark::DoNotOptimize(view);
  }
}
BENCHMARK(BM_BuildSnippetListWithSearch);

void BM_PreviewBodyOfAMegabyte(benchmark::State& state) {
  std::string text;
  while (text.size() < 1'048'576) text += "行の内容です\r\n";
  for (auto _ : state) {
    auto body = preview_body_text(text);
    benchmark::DoNotOptimize(body);
  }
}
BENCHMARK(BM_PreviewBodyOfAMegabyte);

}  // namespace
}  // namespace rararodar
