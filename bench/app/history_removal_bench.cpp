// A delete, a clear and an undo on a large history (2,000 texts of 30 KB, MaxHistoryItems 2000) through the
// history page's handlers over the shared history, as the program wires them, for each of three kinds of text
// (prose, source code, incompressible base64; argument 0, 1, 2). Each is timed from the request until the page's
// list shows its result (its rows changed), with the UI thread taking the posted steps as they come; the write
// of history.json it starts runs on on the page's change thread. Printed beside the goal: the slowest of each.
#include "app/history_page/history_handlers.h"
#include "app/history_page/history_list.h"
#include "bench/support/large_text.h"
#include "goal_line.h"
#include "store/history_full_store.h"
#include "store/shared_history.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <unistd.h>

namespace rararodar::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kItems = 2'000;
constexpr size_t kItemBytes = 30 * 1024;
constexpr double kGoalShownMs = 100;

std::string item_id(int number) {
  char buffer[40];
  std::snprintf(buffer, sizeof(buffer), "5b1e0c9a-0000-4000-8000-%012d", number);
  return buffer;
}

class BenchFolder {
 public:
  explicit BenchFolder(const LargeTextKind& kind) {
    std::string pattern = (fs::temp_directory_path() / "rararodar-history-removal-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    nlohmann::json items = nlohmann::json::array();
    char stamp[32];
    for (int i = 0; i < kItems; ++i) {
      std::snprintf(stamp, sizeof stamp, "2024-05-01T%02d:%02d:%02d.000", 23 - i / 3600, 59 - i / 60 % 60, 59 - i % 60);
      nlohmann::json original = {{"DataType", 1},          {"FilePathsData", nullptr}, {"Formats", 1},
                                 {"HtmlData", nullptr},    {"ImageFilePath", nullptr},
                                 {"TextData", kind.text(i, kItemBytes)}};
      items.push_back({{"Id", item_id(i)}, {"Timestamp", stamp}, {"TransformationName", "クリップボード取得"},
                       {"OriginalDataType", 1}, {"OriginalClipboardData", std::move(original)},
                       {"ResultDataType", nullptr}, {"ResultClipboardData", nullptr}, {"IsPinned", false}});
    }
    std::ofstream(history(), std::ios::binary) << items.dump(2);
    fs::permissions(history(), fs::perms::owner_read | fs::perms::owner_write);
  }
  ~BenchFolder() { fs::remove_all(path_); }
  fs::path history() const { return path_ / "history.json"; }

 private:
  fs::path path_;
};

double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct HistoryPageHandlers {
  explicit HistoryPageHandlers(std::shared_ptr<SharedHistory> history) {
    context.gate = LifecycleGate::create();
    (void)lifecycle_gate_start(*context.gate);
    context.entries = std::make_shared<HistoryEntryList>("history");
    context.service = std::make_shared<ClipboardHistoryService>(std::move(history), nullptr);
    context.show_status = [this](std::string_view text) { status = text; };
    context.search_text = [] { return std::string(); };
  }
  const std::vector<HistoryRowData>& rows() { return properties.history_rows_rows().rows(); }
  HistoryPageProperties properties;
  HistoryPage page{&properties};
  std::string status;
  HistoryHandlerContext context;  // last: its change thread ends before the rest goes
};

// Milliseconds from the request until `shown` holds with the UI thread taking what is posted; then the request is
// let finish. Below zero when it did not show or did not end with `status`.
double timed_request(HistoryPageHandlers& handlers, const std::function<void()>& request,
                     const std::function<bool()>& shown, std::string_view status) {
  handlers.status.clear();
  const auto start = Clock::now();
  request();
  double shown_ms = -1;
  while (milliseconds_since(start) < 30'000) {
    QCoreApplication::sendPostedEvents();
    if (shown()) {
      shown_ms = milliseconds_since(start);
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  handlers.context.changes->wait_until_idle();
  QCoreApplication::sendPostedEvents();
  return handlers.status == status ? shown_ms : -1;
}

void BM_HistoryRemovalShown(benchmark::State& state) {
  const LargeTextKind& kind = kLargeTextKinds[state.range(0)];
  int argc = 0;
  QCoreApplication app(argc, nullptr);
  BenchFolder folder(kind);
  auto opened = open_history_full_store(folder.history());
  if (!opened) return state.SkipWithError("open failed");
  HistoryPageHandlers handlers(new_shared_history(std::move(*opened), kItems));
  reload_history_list(handlers.context, handlers.page);
  QCoreApplication::sendPostedEvents();
  if (handlers.rows().size() != static_cast<size_t>(kItems)) return state.SkipWithError("the list was not shown");
  double slowest_delete = 0, slowest_clear = 0, slowest_undo = 0;
  int round = 0;
  const auto full = [&] { return handlers.rows().size() == static_cast<size_t>(kItems); };
  for (auto _ : state) {
    const bool clear = round++ % 2 == 1;
    const std::string id = item_id(round * 17);
    const double removed =
        clear ? timed_request(
                    handlers, [&] { clear_unpinned_history_requested(handlers.context, handlers.page); },
                    [&] { return handlers.rows().empty(); }, "History cleared.")
              : timed_request(
                    handlers, [&] { delete_history_item_requested(handlers.context, handlers.page, id); },
                    [&] { return handlers.rows().size() == static_cast<size_t>(kItems - 1); },
                    "History item deleted.");
    const double undone = timed_request(
        handlers, [&] { undo_history_delete_requested(handlers.context, handlers.page); }, full,
        "Last history delete or clear was undone.");
    if (removed < 0 || undone < 0) return state.SkipWithError("a removal or its undo failed or was not shown");
    (clear ? slowest_clear : slowest_delete) = std::max(clear ? slowest_clear : slowest_delete, removed);
    slowest_undo = std::max(slowest_undo, undone);
  }
  const std::string prefix = std::string(kind.name) + "_";
  report_against_goal(state, prefix + "delete_shown_ms", slowest_delete, kGoalShownMs, "ms");
  report_against_goal(state, prefix + "clear_shown_ms", slowest_clear, kGoalShownMs, "ms");
  report_against_goal(state, prefix + "undo_shown_ms", slowest_undo, kGoalShownMs, "ms");
}
BENCHMARK(BM_HistoryRemovalShown)->DenseRange(0, 2)->Iterations(4)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rararodar::bench
