// One keystroke in the history search over 10,000 entries: filter and order them, have their rows and
// update the list model the page shows.

#include "app/history_page/history_list.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdio>
#include <string>
#include <vector>

namespace rararodar {
namespace {

std::vector<HistoryEntry> ten_thousand_entries() {
  std::vector<HistoryEntry> entries;
  entries.reserve(10'000);
  for (int i = 0; i < 10'000; ++i) {
    HistoryEntry entry;
    char id[40];
    std::snprintf(id, sizeof id, "%08x-0000-4000-8000-%012x", i, i);
    entry.set_id(id);
    char timestamp[32];
    std::snprintf(timestamp, sizeof timestamp, "2024-%02d-%02dT%02d:%02d:%02d.123", 1 + i % 12, 1 + i % 28, i % 24,
                  i % 60, (i / 60) % 60);
    entry.set_timestamp(timestamp);
    entry.set_transformation_name(i % 7 == 0 ? "Uppercase" : "クリップボード取得");
    // Most copies are plain ASCII; every tenth holds other scripts, which take the full Unicode lowering.
    entry.set_description(i % 10 == 0 ? "Kopierter Text Nummer " + std::to_string(i) + " über Größe und クリップ"
                                    : "Copied text number " + std::to_string(i) + " with some words and more");
    entry.set_kind_label("Text");
    entry.has_text = true;
    entry.is_pinned = i % 50 == 0;
    entry.original_restorable = true;
    entries.push_back(std::move(entry));
  }
  return entries;
}

// The keystroke as the search handler runs it: the rows stay in a table kept between keystrokes, so each
// iteration checks the table against the entries, filters it and updates the list model.
void search_keystroke(benchmark::State& state, const char* search) {
  int argc = 0;
  QCoreApplication app(argc, nullptr);
  HistoryPageProperties properties;
  HistoryPage page(&properties);
  HistoryRowTable table;
  const auto entries = ten_thousand_entries();
  refresh_history_list(page, table, entries, "", true);
  bool narrow = true;
  for (auto _ : state) {
    // Alternate so every iteration changes the list, as typing and deleting a letter does.
    refresh_history_list(page, table, entries, narrow ? search : "", true);
    narrow = !narrow;
  }
  state.counters["rows"] = static_cast<double>(page.get_history_rows().size());
}

void BM_HistorySearchKeystrokeFewMatches(benchmark::State& state) { search_keystroke(state, "number 12"); }
void BM_HistorySearchKeystrokeManyMatches(benchmark::State& state) { search_keystroke(state, "copied"); }
// Every row matches both texts: the list stays, every row is still compared.
void BM_HistorySearchKeystrokeEveryRowMatches(benchmark::State& state) { search_keystroke(state, "e"); }
// Nothing matches: every other iteration removes all 10,000 rows and the next writes them all again.
void BM_HistorySearchKeystrokeNoMatches(benchmark::State& state) { search_keystroke(state, "zzz"); }

// The dearest single keystroke: the last letter of a search that matched nothing is deleted and all
// 10,000 rows come back (only that direction is timed).
void BM_HistorySearchKeystrokeAllRowsReturn(benchmark::State& state) {
  int argc = 0;
  QCoreApplication app(argc, nullptr);
  HistoryPageProperties properties;
  HistoryPage page(&properties);
  HistoryRowTable table;
  const auto entries = ten_thousand_entries();
  refresh_history_list(page, table, entries, "", true);
  for (auto _ : state) {
    state.PauseTiming();
    refresh_history_list(page, table, entries, "zzz", true);
    state.ResumeTiming();
    refresh_history_list(page, table, entries, "", true);
  }
  state.counters["rows"] = static_cast<double>(page.get_history_rows().size());
}

// A keystroke right after the history changed (one pin toggled back and forth): the table is rebuilt,
// filtered, sorted and written to the list model.
// The page's list showing the 10,000 entries, for the benchmarks that change them.
struct ListedHistory {
  int argc = 0;
  QCoreApplication app{argc, nullptr};
  HistoryPageProperties properties;
  HistoryPage page{&properties};
  HistoryRowTable table;
  std::vector<HistoryEntry> entries = ten_thousand_entries();
  ListedHistory() { refresh_history_list(page, table, entries, "", true); }
  double rows() const { return static_cast<double>(page.get_history_rows().size()); }
};

void BM_HistoryChangedThenKeystroke(benchmark::State& state) {
  ListedHistory listed;
  auto& entries = listed.entries;
  for (auto _ : state) {
    entries[5'000].is_pinned = !entries[5'000].is_pinned;
    refresh_history_list(listed.page, listed.table, entries, "copied", true);
  }
  state.counters["rows"] = listed.rows();
}

// A new copy listed over 10,000 entries, as the capture road's completion does: one entry on top and the
// oldest trimmed, the table and the list model updated.
void BM_HistoryNewCopyListed(benchmark::State& state) {
  ListedHistory listed;
  auto& entries = listed.entries;
  int next = 10'000;
  for (auto _ : state) {
    state.PauseTiming();
    HistoryEntry copy = entries.back();
    entries.pop_back();
    char id[40];
    std::snprintf(id, sizeof id, "%08x-0000-4000-8000-%012x", next, next);
    copy.set_id(id);
    copy.set_timestamp("2025-01-01T00:00:00." + std::to_string(next++));
    copy.is_pinned = false;
    entries.insert(entries.begin(), std::move(copy));
    state.ResumeTiming();
    refresh_history_list(listed.page, listed.table, entries, "", true);
  }
  state.counters["rows"] = listed.rows();
}
BENCHMARK(BM_HistoryNewCopyListed)->Unit(benchmark::kMillisecond);

// The parts of a keystroke without the model: filter and order only, then with the rows built.
void BM_HistoryFilterAndOrder(benchmark::State& state) {
  const auto entries = ten_thousand_entries();
  for (auto _ : state) benchmark::DoNotOptimize(ordered_history_matches(entries, "copied"));
}
void BM_HistoryRowsBuilt(benchmark::State& state) {
  const auto entries = ten_thousand_entries();
  for (auto _ : state) benchmark::DoNotOptimize(build_history_list(entries, "copied", true));
}
BENCHMARK(BM_HistoryFilterAndOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryRowsBuilt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistorySearchKeystrokeFewMatches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistorySearchKeystrokeManyMatches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistorySearchKeystrokeEveryRowMatches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistorySearchKeystrokeNoMatches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistorySearchKeystrokeAllRowsReturn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryChangedThenKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rararodar
