// What each part the program holds for a history of 10,000 texts of 200 B costs an item on the heap (bytes the
// allocator hands out, its own headers included), so that a change to one of them is measured apart from the
// rest of the program:
// - items: the store's items, once opened;
// - entries: the entries the history page lists, kept beside the items while the program runs;
// - row table, list model: the history list's rows and the page's list model, held only while the window shows.
// Printed without a goal; the program's own figure is BM_HistoryRoadSmallTextsMemory.
#include "app/history_page/history_list.h"
#include "app/history_page/history_row_table.h"
#include "common/json.h"
#include "store/history_full_store.h"
#include "store/history_full_store_operations.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace rararodar {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kItems = 10'000;
constexpr size_t kTextBytes = 200;

std::string text_of(int number) {
  std::string text = "Copied line " + std::to_string(number) + ":";
  while (text.size() < kTextBytes) text += " words of an ordinary sentence";
  text.resize(kTextBytes);
  return text;
}

json item(int number) {
  char id[40];
  std::snprintf(id, sizeof(id), "5b1e0c9a-0000-4000-8000-%012d", number);
  char hash[65];
  std::snprintf(hash, sizeof(hash), "%064d", number);
  json original = {{"DataType", 1}, {"FilePathsData", nullptr}, {"Formats", 1}, {"HtmlData", nullptr},
                   {"ImageFilePath", nullptr}, {"TextData", text_of(number)}};
  return {{"Id", id}, {"Timestamp", "2024-05-01T12:34:56.789"}, {"TransformationName", kCaptureTransformationName},
          {"OriginalDataType", 1}, {"OriginalClipboardData", std::move(original)}, {"ResultDataType", nullptr},
          {"ResultClipboardData", nullptr}, {"IsPinned", false}, {"ContentHash", hash}, {"ContentHashVersion", 2}};
}

size_t heap_in_use() {
  malloc_trim(0);
  return mallinfo2().uordblks;
}

void BM_SmallHistoryHeapPerItem(benchmark::State& state) {
  int argc = 0;
  QCoreApplication app(argc, nullptr);
  std::string pattern = (fs::temp_directory_path() / "rararodar-small-history-XXXXXX").string();
  const fs::path folder = ::mkdtemp(pattern.data());
  {
    std::vector<json> items;
    for (int i = kItems - 1; i >= 0; --i) items.push_back(item(i));
    std::ofstream(folder / "history.json", std::ios::binary) << write_json_pretty(json(items));
  }
  fs::permissions(folder / "history.json", fs::perms::owner_read | fs::perms::owner_write);
  const auto per_item = [](size_t before, size_t after) {
    return (static_cast<double>(after) - static_cast<double>(before)) / kItems;
  };
  for (auto _ : state) {
    const size_t start = heap_in_use();
    auto store = open_history_full_store(folder / "history.json");
    if (!store) return state.SkipWithError("open failed");
    const size_t opened = heap_in_use();
    auto entries = list_entries(*store);
    if (!entries) return state.SkipWithError("list failed");
    const size_t listed = heap_in_use();
    HistoryRowTable table;
    table.update(*entries);
    const size_t tabled = heap_in_use();
    HistoryPageProperties properties;
    refresh_history_list(HistoryPage(&properties), table, *entries, "", true);
    const size_t modelled = heap_in_use();
    state.counters["items_bytes_per_item"] = per_item(start, opened);
    state.counters["entries_bytes_per_item"] = per_item(opened, listed);
    state.counters["row_table_bytes_per_item"] = per_item(listed, tabled);
    state.counters["list_model_bytes_per_item"] = per_item(tabled, modelled);
    std::printf("10,000 x 200 B, heap an item: items %.0f B, entries %.0f B, row table %.0f B, list model %.0f B\n",
                per_item(start, opened), per_item(opened, listed), per_item(listed, tabled),
                per_item(tabled, modelled));
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_SmallHistoryHeapPerItem)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rararodar
