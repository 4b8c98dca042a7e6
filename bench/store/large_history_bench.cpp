// A large history: 2,000 captured texts of 30 KB each that deflate as prose does (about 60 MB of history.json,
// MaxHistoryItems 2000), in a temporary data folder. Each figure is printed beside its goal ("measured X / goal Y")
// and given as counters:
// - BM_LargeHistoryStartToFirstCapture: opening the store, listing its entries and building the list's rows,
//   then the first capture appended and listed again, as the program does from its start to its first copy.
// - BM_LargeHistoryUsualStart: opening and listing the data folder as the store's own write of a copy left it
//   (history.json, the safety copy .bak of the document before, the record .written), beside the same start with
//   the .bak moved away. A usual start reads no .bak, so the first is at most 15 % above the second. /1: the same
//   with an image copied among them, whose ledger every start reconciles.
// - BM_LargeHistoryStartWithJournal: the same start with the journal a killed program leaves once it is as large
//   as the program lets it grow between rewrites (4 MiB, about 130 copies), replayed at opening.
// - BM_LargeHistoryCopySaved: one more copy appended (the oldest is trimmed) until it is on disk (flushed into the
//   journal beside history.json), and the list read again.
// - BM_LargeHistoryJournalFold: the journal's copies written into history.json, which the program does off the
//   caller's path once the history is left alone; printed without a goal.
// - BM_LargeHistorySearchKeystroke: one keystroke in the history search over the listed entries.
// - BM_LargeHistoryResidentMemory: RSS, and beside it the anonymous memory (anon_mb), of a process that opened
//   the store, holds the listed entries and the rows, saved 10 copies and compacted the texts as the program does
//   (a fresh run of this program, so that the memory of earlier benchmarks is not counted).
// After it:
// - BM_LargeHistoryCopyDuringRewrite: a copy saved as BM_LargeHistoryCopySaved's, made while the journal is being
//   written into history.json on another thread (at 0 to 285 ms into that rewrite).
// - BM_LargeHistoryRemovalAndUndo: deleting one item, clearing the unpinned ones and undoing either through the
//   history page's handlers. They rewrite history.json (and .undo) on the page's change thread; the figure with a
//   goal is how long each holds the UI thread (the handler, then its steps and outcome shown in the list), printed
//   beside the time until the page's list shows the result and the time until that rewrite is done.
#include "app/history_page/history_handlers.h"
#include "app/history_page/history_list.h"
#include "common/digest.h"
#include "common/json.h"
#include "store/history_full_store.h"
#include "store/history_full_store_operations.h"
#include "store/history_journal.h"
#include "store/shared_history.h"
#include "bench/support/history_page_handlers.h"
#include "bench/support/large_text.h"
#include "bench/support/process_memory.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <limits>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace rararodar {
namespace {

using bench::HistoryPageHandlers;

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int kItems = 2'000;
constexpr size_t kItemBytes = 30 * 1024;
constexpr double kGoalStartMs = 1'000;
// A usual start reads history.json alone: its safety copy beside it costs little more than none.
constexpr double kUsualStartOverNoBackup = 1.15;
constexpr double kGoalCopySavedMs = 300;
constexpr double kGoalKeystrokeMs = 50;
constexpr double kGoalRssMb = 150;
constexpr double kGoalUiThreadMs = 50;

std::string item_id(int number) {
  char buffer[40];
  std::snprintf(buffer, sizeof(buffer), "5b1e0c9a-0000-4000-8000-%012d", number);
  return buffer;
}

std::string large_text(int number) { return bench::prose_like_text(number, kItemBytes); }

json item(int number) {
  json original = {{"DataType", 1}, {"FilePathsData", nullptr}, {"Formats", 1}, {"HtmlData", nullptr},
                   {"ImageFilePath", nullptr}, {"TextData", large_text(number)}};
  return {{"Id", item_id(number)}, {"Timestamp", "2024-05-01T12:34:56.789"}, {"TransformationName", "クリップボード取得"},
          {"OriginalDataType", 1}, {"OriginalClipboardData", std::move(original)}, {"ResultDataType", nullptr},
          {"ResultClipboardData", nullptr}, {"IsPinned", false}, {"ContentHash", sha256_hex(std::to_string(number))},
          {"ContentHashVersion", 2}};
}

std::string large_document() {
  std::vector<json> items;
  for (int i = 0; i < kItems; ++i) items.push_back(item(i));
  return write_json_pretty(json(items));
}

class BenchFolder {
 public:
  BenchFolder() {
    std::string pattern = (fs::temp_directory_path() / "rararodar-large-history-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    // Kept aside as a file, so that the process holds no copy of it while it measures.
    std::ofstream(path_ / "pristine.json", std::ios::binary) << large_document();
    write_document();
  }
  ~BenchFolder() { fs::remove_all(path_); }
  fs::path history() const { return path_ / "history.json"; }
  void write_document() const {
    fs::copy_file(path_ / "pristine.json", history(), fs::copy_options::overwrite_existing);
    // Private, as the program writes it (the safety copy is linked only from a private file).
    fs::permissions(history(), fs::perms::owner_read | fs::perms::owner_write);
  }

 private:
  fs::path path_;
};

struct QtApplication {
  int argc = 0;
  QCoreApplication app{argc, nullptr};
};

// The history list as its page holds it: the page's list model and the row table.
struct HistoryListPage {
  HistoryPageProperties properties;
  HistoryPage page{&properties};
  HistoryRowTable table;
  void show(const std::vector<HistoryEntry>& entries, std::string_view search = "") {
    refresh_history_list(page, table, entries, search, true);
  }
};

// A copy of a small image: its asset and ledger lie beside the documents.
bool append_image_copy(HistoryFullStore& store, int number) {
  auto image = make_bgra8_image(std::vector<std::byte>(4 * 4 * 4, std::byte{0x5A}), 4, 4, 16, "image/bgra8", 64u << 20);
  if (!image) return false;
  auto data = assemble_clipboard_data(std::nullopt, std::nullopt, std::move(*image), {}, {});
  if (!data) return false;
  return append_item(store, item_id(number), "2024-05-02T00:00:00", *data, nullptr, "クリップボード取得", kItems)
      .has_value();
}

bool append_copy(HistoryFullStore& store, int number) {
  auto data = assemble_clipboard_data(large_text(number), std::nullopt, std::nullopt, {}, {});
  if (!data) return false;
  return append_item(store, item_id(number), "2024-05-02T00:00:00", *data, nullptr, "クリップボード取得", kItems)
      .has_value();
}

// `measured` is the slowest iteration; the mean, when given, is printed beside it.
void report(benchmark::State& state, const char* name, double measured, double goal, const char* unit,
            double mean = -1) {
  state.counters[name] = measured;
  state.counters[std::string(name) + "_goal"] = goal;
  if (mean >= 0) state.counters[std::string(name) + "_mean"] = mean;
  std::printf("%s: measured %.1f %s / goal %.0f %s", name, measured, unit, goal, unit);
  if (mean >= 0) std::printf(" (mean %.1f %s)", mean, unit);
  std::printf("\n");
}

double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// What the program does from opening the history to its first copy listed: the list shown, one copy saved and
// the list shown again. Null, or what failed.
const char* list_and_capture(std::expected<HistoryFullStore, HistoryFullStoreError>& store, HistoryListPage& page,
                             int number) {
  if (!store) return "open failed";
  auto entries = list_entries(*store);
  if (!entries) return "list failed";
  page.show(*entries);
  if (!append_copy(*store, number)) return "append failed";
  entries = list_entries(*store);
  if (!entries) return "list failed";
  page.show(*entries);
  return nullptr;
}

void BM_LargeHistoryStartToFirstCapture(benchmark::State& state) {
  BenchFolder folder;
  QtApplication qt;
  int next = 1'000'000;
  double slowest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    folder.write_document();
    HistoryListPage page;
    state.ResumeTiming();
    const auto start = Clock::now();
    auto store = open_history_full_store(folder.history());
    if (const char* failed = list_and_capture(store, page, ++next)) return state.SkipWithError(failed);
    slowest = std::max(slowest, milliseconds_since(start));
    state.PauseTiming();  // the store lives for the whole program; its release is not part of the start
    store = std::unexpected(HistoryFullStoreError::invalid());
    state.ResumeTiming();
  }
  report(state, "start_to_first_capture_ms", slowest, kGoalStartMs, "ms");
}
BENCHMARK(BM_LargeHistoryStartToFirstCapture)->Iterations(3)->Unit(benchmark::kMillisecond);

// The history's files in `folder` replaced by those in `saved`; none of them where `saved` has none.
void put_history_files(const fs::path& saved, const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with("history.json")) fs::remove(entry.path());
  }
  for (const auto& entry : fs::directory_iterator(saved)) {
    fs::copy_file(entry.path(), folder / entry.path().filename());
  }
}

void BM_LargeHistoryUsualStart(benchmark::State& state) {
  BenchFolder folder;
  QtApplication qt;
  const fs::path data = folder.history().parent_path();
  const fs::path saved = data / "as-last-written";
  {
    auto store = open_history_full_store(folder.history(), kItems);
    if (!store) return state.SkipWithError(("open failed: " + describe(store.error())).c_str());
    store->journal_from_bytes = std::numeric_limits<size_t>::max();  // the copy rewrites history.json
    if (state.range(0) == 1 && !append_image_copy(*store, 6'999'999)) return state.SkipWithError("append failed");
    if (!append_copy(*store, 7'000'000)) return state.SkipWithError("append failed");
  }
  fs::create_directory(saved);
  for (const auto& entry : fs::directory_iterator(data)) {
    if (entry.path().filename().string().starts_with("history.json")) fs::copy_file(entry.path(), saved / entry.path().filename());
  }
  if (!fs::exists(saved / "history.json.bak")) return state.SkipWithError("the copy left no .bak");
  const fs::path backup = folder.history().string() + ".bak";
  double with_backup = 0;
  double without_backup = 0;
  // Opened and listed as the page lists it; a negative time when that failed.
  const auto timed_start = [&](bool keep_backup) {
    put_history_files(saved, data);
    if (!keep_backup) fs::remove(backup);
    malloc_trim(0);
    HistoryListPage page;
    const auto start = Clock::now();
    auto store = open_history_full_store(folder.history(), kItems);
    if (!store) {
      std::printf("the opening failed: %s\n", describe(store.error()).c_str());
      return -1.0;
    }
    auto entries = list_entries(*store);
    if (!entries) return -1.0;
    page.show(*entries);
    return milliseconds_since(start);
  };
  for (auto _ : state) {
    const double with = timed_start(true);
    const double without = timed_start(false);
    if (with < 0 || without < 0) return state.SkipWithError("open failed");
    with_backup += with;
    without_backup += without;
  }
  const auto iterations = static_cast<double>(state.iterations());
  report(state, state.range(0) == 1 ? "usual_start_with_an_image_ms" : "usual_start_ms", with_backup / iterations,
         kUsualStartOverNoBackup * without_backup / iterations, "ms");
  std::printf("  the same start without the .bak: %.1f ms\n", without_backup / iterations);
}
BENCHMARK(BM_LargeHistoryUsualStart)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_LargeHistoryStartWithJournal(benchmark::State& state) {
  BenchFolder folder;
  QtApplication qt;
  const fs::path journal = folder.history().string() + ".journal";
  const fs::path kept = folder.history().string() + ".journal.kept";
  {
    auto store = open_history_full_store(folder.history());
    if (!store) return state.SkipWithError("open failed");
    for (int copy = 0; !store->journal || store->journal->bytes < SharedHistory::kJournalLargeBytes; ++copy) {
      if (!append_copy(*store, 5'000'000 + copy)) return state.SkipWithError("append failed");
    }
    fs::copy_file(journal, kept);
  }
  int next = 6'000'000;
  double slowest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    folder.write_document();
    fs::copy_file(kept, journal, fs::copy_options::overwrite_existing);
    HistoryListPage page;
    state.ResumeTiming();
    const auto start = Clock::now();
    auto store = open_history_full_store(folder.history());
    if (store && !history_journal_pending(*store)) return state.SkipWithError("the journal was not replayed");
    if (const char* failed = list_and_capture(store, page, ++next)) return state.SkipWithError(failed);
    slowest = std::max(slowest, milliseconds_since(start));
    state.PauseTiming();
    store = std::unexpected(HistoryFullStoreError::invalid());
    state.ResumeTiming();
  }
  report(state, "start_with_journal_to_first_capture_ms", slowest, kGoalStartMs, "ms");
}
BENCHMARK(BM_LargeHistoryStartWithJournal)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_LargeHistoryCopySaved(benchmark::State& state) {
  BenchFolder folder;
  auto store = open_history_full_store(folder.history());
  if (!store) return state.SkipWithError("open failed");
  int next = 2'000'000;
  double slowest = 0;
  double total = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (!append_copy(*store, ++next)) return state.SkipWithError("append failed");
    auto entries = list_entries(*store);
    if (!entries) return state.SkipWithError("list failed");
    benchmark::DoNotOptimize(entries);
    const double taken = milliseconds_since(start);
    slowest = std::max(slowest, taken);
    total += taken;
  }
  if (!history_journal_pending(*store)) return state.SkipWithError("the copies were not taken by the journal");
  report(state, "copy_saved_ms", slowest, kGoalCopySavedMs, "ms", total / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_LargeHistoryCopySaved)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_LargeHistoryJournalFold(benchmark::State& state) {
  BenchFolder folder;
  auto store = open_history_full_store(folder.history());
  if (!store) return state.SkipWithError("open failed");
  int next = 4'000'000;
  double slowest = 0;
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!append_copy(*store, ++next)) return state.SkipWithError("append failed");
    state.ResumeTiming();
    const auto start = Clock::now();
    if (!fold_history_journal(*store)) return state.SkipWithError("fold failed");
    const double taken = milliseconds_since(start);
    slowest = std::max(slowest, taken);
    total += taken;
  }
  const double mean = total / static_cast<double>(state.iterations());
  state.counters["journal_fold_ms"] = slowest;
  state.counters["journal_fold_ms_mean"] = mean;
  std::printf("journal_fold_ms: measured %.1f ms (mean %.1f ms), off the caller's path, no goal\n", slowest, mean);
}
BENCHMARK(BM_LargeHistoryJournalFold)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_LargeHistorySearchKeystroke(benchmark::State& state) {
  BenchFolder folder;
  QtApplication qt;
  HistoryListPage page;
  auto store = open_history_full_store(folder.history());
  if (!store) return state.SkipWithError("open failed");
  auto entries = list_entries(*store);
  if (!entries) return state.SkipWithError("list failed");
  page.show(*entries);
  bool narrow = true;
  double slowest = 0;
  double total = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    // Alternate so that every keystroke changes the list, as typing and deleting a letter does.
    page.show(*entries, narrow ? "item 12" : "");
    const double taken = milliseconds_since(start);
    slowest = std::max(slowest, taken);
    total += taken;
    narrow = !narrow;
  }
  report(state, "search_keystroke_ms", slowest, kGoalKeystrokeMs, "ms", total / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_LargeHistorySearchKeystroke)->Iterations(20)->Unit(benchmark::kMillisecond);

// Set in the fresh process that measures: the pipe it writes its figure to, and the history it opens.
constexpr const char* kChildPipeVariable = "RARARODAR_BENCH_RESIDENT_PIPE";
constexpr const char* kChildHistoryVariable = "RARARODAR_BENCH_RESIDENT_HISTORY";

// What the fresh process writes back: RSS and anonymous memory in MB, negative when it could not measure.
struct ChildMemory {
  double rss_mb = -1;
  double anonymous_mb = -1;
};

// In the fresh process: what the program holds with the history open and listed, after 10 saved copies.
ChildMemory child_resident_memory(const fs::path& history) {
  QtApplication qt;
  HistoryListPage page;
  auto store = open_history_full_store(history);
  if (!store) return {};
  std::vector<HistoryEntry> held;
  for (int copy = 0; copy <= 10; ++copy) {
    if (copy > 0 && !append_copy(*store, 3'000'000 + copy)) return {};
    auto entries = list_entries(*store);
    if (!entries) return {};
    held = std::move(*entries);
    page.show(held);
  }
  // As the program's shared history does once the store is open, and then gives the replaced texts back.
  while (compact_store_texts(*store, SharedHistory::kCompactedItemsPerLock)) {
  }
  malloc_trim(0);
  const auto memory = bench::process_memory(::getpid());
  if (!memory) return {};
  return {memory->rss_mb, memory->anonymous_mb};
}

// A forked child would start with whatever the benchmarks before it left in this process, so the figure is
// taken in a fresh run of this program that runs only this benchmark.
void BM_LargeHistoryResidentMemory(benchmark::State& state) {
  if (const char* pipe_fd = std::getenv(kChildPipeVariable)) {
    const char* history = std::getenv(kChildHistoryVariable);
    const ChildMemory measured = history != nullptr ? child_resident_memory(history) : ChildMemory{};
    [[maybe_unused]] auto written = ::write(std::atoi(pipe_fd), &measured, sizeof measured);
    ::_exit(0);
  }
  BenchFolder folder;
  ChildMemory measured;
  for (auto _ : state) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return state.SkipWithError("no pipe");
    const std::string pipe_fd = std::to_string(pipe_ends[1]);
    const std::string history = folder.history().string();
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(pipe_ends[0]);
      // Its own benchmark header is not part of this run's output.
      if (const int null = ::open("/dev/null", O_WRONLY); null >= 0) ::dup2(null, STDOUT_FILENO);
      ::setenv(kChildPipeVariable, pipe_fd.c_str(), 1);
      ::setenv(kChildHistoryVariable, history.c_str(), 1);
      char name[] = "large_history_bench";
      char filter[] = "--benchmark_filter=^BM_LargeHistoryResidentMemory";
      char* arguments[] = {name, filter, nullptr};
      ::execv("/proc/self/exe", arguments);
      ::_exit(127);
    }
    ::close(pipe_ends[1]);
    if (::read(pipe_ends[0], &measured, sizeof measured) != sizeof measured) measured = {};
    ::close(pipe_ends[0]);
    ::waitpid(child, nullptr, 0);
  }
  if (measured.rss_mb < 0) return state.SkipWithError("the child could not measure");
  report(state, "rss_mb", measured.rss_mb, kGoalRssMb, "MB");
  state.counters["anon_mb"] = measured.anonymous_mb;
}
BENCHMARK(BM_LargeHistoryResidentMemory)->Iterations(1)->Unit(benchmark::kSecond);

bool append_shared_copy(SharedHistory& history, int number) {
  auto data = assemble_clipboard_data(large_text(number), std::nullopt, std::nullopt, {}, {});
  if (!data) return false;
  return append_history_locked(history, item_id(number), "2024-05-02T00:00:00", *data, nullptr, "クリップボード取得")
      .has_value();
}

void BM_LargeHistoryCopyDuringRewrite(benchmark::State& state) {
  BenchFolder folder;
  auto opened = open_history_full_store(folder.history());
  if (!opened) return state.SkipWithError("open failed");
  auto history = new_shared_history(std::move(*opened), kItems);
  int next = 7'000'000;
  int round = 0;
  int landed_during = 0;
  double slowest = 0;
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The journal holds a copy, and its rewrite starts.
    if (!append_shared_copy(*history, ++next)) return state.SkipWithError("append failed");
    std::atomic<bool> rewritten = false;
    std::thread rewrite([&] {
      write_history_journal_now(*history);
      rewritten = true;
    });
    // Each copy lands at another point of the rewrite.
    std::this_thread::sleep_for(std::chrono::milliseconds(15 * (round++ % 20)));
    state.ResumeTiming();
    const bool during = !rewritten;
    const auto start = Clock::now();
    if (!append_shared_copy(*history, ++next)) return state.SkipWithError("append failed");
    auto entries = list_history_entries_locked(*history);
    if (!entries) return state.SkipWithError("list failed");
    benchmark::DoNotOptimize(entries);
    const double taken = milliseconds_since(start);
    state.PauseTiming();
    rewrite.join();
    state.ResumeTiming();
    if (!during) continue;
    ++landed_during;
    slowest = std::max(slowest, taken);
    total += taken;
  }
  if (landed_during == 0) return state.SkipWithError("no copy landed during a rewrite");
  state.counters["copies_during_rewrite"] = landed_during;
  report(state, "copy_saved_during_rewrite_ms", slowest, kGoalCopySavedMs, "ms", total / landed_during);
}
BENCHMARK(BM_LargeHistoryCopyDuringRewrite)->Iterations(20)->Unit(benchmark::kMillisecond);

// How long a request holds the UI thread (the handler, then the steps and the outcome it gets back), how long
// until the page's list shows the result (its rows changed, with the UI thread taking the posted steps as they
// come), and how long until the rewrite of history.json it started on the page's change thread is done.
struct RequestTimes {
  double ui_ms = -1;
  double shown_ms = -1;
  double written_ms = -1;
};

RequestTimes timed_request(HistoryPageHandlers& handlers, const std::function<void()>& request,
                           const std::function<bool()>& shown, std::string_view shown_status) {
  handlers.status.clear();
  const auto start = Clock::now();
  request();
  double ui_ms = milliseconds_since(start);
  const auto take_posted = [&] {
    const auto taking = Clock::now();
    QCoreApplication::sendPostedEvents();
    ui_ms += milliseconds_since(taking);
  };
  double shown_ms = -1;
  while (milliseconds_since(start) < 30'000) {
    take_posted();
    if (shown()) {
      shown_ms = milliseconds_since(start);
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  handlers.context.changes->wait_until_idle();
  const double written_ms = milliseconds_since(start);
  take_posted();
  if (shown_ms < 0 || handlers.status != shown_status) return {};
  return {ui_ms, shown_ms, written_ms};
}

void report_request(benchmark::State& state, const char* name, const RequestTimes& slowest) {
  const std::string ui = std::string(name) + "_ui_ms";
  state.counters[ui] = slowest.ui_ms;
  state.counters[ui + "_goal"] = kGoalUiThreadMs;
  state.counters[std::string(name) + "_shown_ms"] = slowest.shown_ms;
  state.counters[std::string(name) + "_written_ms"] = slowest.written_ms;
  std::printf("%s: measured %.1f ms / goal %.0f ms on the UI thread; the list shows it after %.1f ms, "
              "history.json is rewritten after %.1f ms\n",
              ui.c_str(), slowest.ui_ms, kGoalUiThreadMs, slowest.shown_ms, slowest.written_ms);
}

void BM_LargeHistoryRemovalAndUndo(benchmark::State& state) {
  BenchFolder folder;
  QtApplication qt;
  auto opened = open_history_full_store(folder.history());
  if (!opened) return state.SkipWithError("open failed");
  HistoryPageHandlers handlers(new_shared_history(std::move(*opened), kItems));
  reload_history_list(handlers.context, handlers.page);
  int round = 0;
  RequestTimes slowest_delete;
  RequestTimes slowest_clear;
  RequestTimes slowest_undo;
  const auto keep_slowest = [](RequestTimes& slowest, const RequestTimes& taken) {
    slowest.ui_ms = std::max(slowest.ui_ms, taken.ui_ms);
    slowest.shown_ms = std::max(slowest.shown_ms, taken.shown_ms);
    slowest.written_ms = std::max(slowest.written_ms, taken.written_ms);
  };
  const auto rows_left = [&](size_t rows) { return [&handlers, rows] { return handlers.rows().size() == rows; }; };
  for (auto _ : state) {
    const bool clear = round++ % 2 == 1;
    const auto removed =
        clear ? timed_request(
                    handlers, [&] { clear_unpinned_history_requested(handlers.context, handlers.page); },
                    rows_left(0), "History cleared.")
              : timed_request(
                    handlers,
                    [&] { delete_history_item_requested(handlers.context, handlers.page, item_id(round)); },
                    rows_left(static_cast<size_t>(kItems - 1)), "History item deleted.");
    const auto undone = timed_request(
        handlers, [&] { undo_history_delete_requested(handlers.context, handlers.page); }, rows_left(static_cast<size_t>(kItems)),
        "Last history delete or clear was undone.");
    if (removed.ui_ms < 0 || undone.ui_ms < 0) return state.SkipWithError("a removal or its undo failed");
    keep_slowest(clear ? slowest_clear : slowest_delete, removed);
    keep_slowest(slowest_undo, undone);
  }
  report_request(state, "delete", slowest_delete);
  report_request(state, "clear", slowest_clear);
  report_request(state, "undo", slowest_undo);
}
BENCHMARK(BM_LargeHistoryRemovalAndUndo)->Iterations(4)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rararodar
