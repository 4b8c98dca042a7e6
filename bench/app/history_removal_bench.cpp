// A delete, a clear and an undo on a large history (2,000 texts of 30 KB, MaxHistoryItems 2000), for each of
// three kinds of text (prose, source code, incompressible base64; argument 0, 1, 2):
// - BM_HistoryRemovalOnScreen: the real program (Release build; set DISPLAY to an Xvfb display with no other
//   program of ours on it; xclip and xdotool must be installed) on a prepared data folder, its history page shown
//   and driven with the keys, as a user does. The list's first rows are found on the screen (moving the
//   selection from the first row to the second shows where they are); each is timed from the key that does it
//   (the confirmation's accept for a delete and a clear, Ctrl+Z for an undo) until the pixels of those rows
//   show something else than before the key and than the dimmed rows behind the confirmation. The delete, the
//   clear and the undo of the clear each start from a program at rest, the page shown afresh (hidden with
//   Escape and shown with its hotkey, so that its search field holds the keys); the undo of the delete is
//   pressed once the rows showed the delete (0.3 s without a change), while its write of history.json still
//   runs. Printed beside the goal: the slowest of each (the median beside it as a counter), and the machine's
//   load.
// - BM_HistoryRemovalShown: the history page's handlers over the shared history, as the program wires them, in
//   this process. Each is timed from the request until the page's list model shows its result (its rows
//   changed), with the UI thread taking the posted steps as they come; the write of history.json it starts runs
//   on the page's change thread. It leaves out the drawing the screen figure includes.
#include "app/history_page/history_handlers.h"
#include "app/history_page/history_list.h"
#include "bench/support/history_page_handlers.h"
#include "bench/support/large_text.h"
#include "goal_line.h"
#include "machine_load.h"
#include "platform/global_hotkeys.h"
#include "platform/x11/x11_desktop_test_client.h"
#include "platform/x11/x11_screen_changes.h"
#include "prepared_history.h"
#include "resident_program.h"
#include "support/xclip_runner.h"
#include "store/history_full_store.h"
#include "store/shared_history.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#ifndef RARARODAR_PROGRAM
#error "RARARODAR_PROGRAM names the program"
#endif

namespace rararodar::bench {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kItems = 2'000;
constexpr size_t kItemBytes = 30 * 1024;
constexpr double kGoalShownMs = 100;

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
      items.push_back({{"Id", prepared_item_id(i)}, {"Timestamp", stamp}, {"TransformationName", "クリップボード取得"},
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
    const std::string id = prepared_item_id(round * 17);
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

// The on-screen figures, with what a user has: the keys, and the screen.

// Hotkey key codes: Ctrl + Shift + Alt + V shows the history page of a fresh data folder.
constexpr uint32_t kMainHotkeyKey = 'V';
constexpr uint32_t kTabKey = 9;
constexpr uint32_t kReturnKey = 13;
constexpr uint32_t kEscapeKey = 27;
constexpr uint32_t kUpKey = 38;
constexpr uint32_t kDownKey = 40;
constexpr uint32_t kDeleteKey = 46;
constexpr uint32_t kUndoKey = 'Z';
constexpr int kRounds = 3;
// Pixels that stay so long have settled: the rows are laid out and drawn, a dialog has opened and taken the keys.
constexpr auto kSettled = 300ms;

using ScreenRectangle = X11ScreenChanges::WindowArea;
using Pixels = std::vector<uint8_t>;

// The smallest rectangle, inside `area`, that holds every pixel where `before` and `after` differ; nothing when
// they are the same.
std::optional<ScreenRectangle> changed_rectangle(const Pixels& before, const Pixels& after, const ScreenRectangle& area) {
  const size_t pixels = static_cast<size_t>(area.width) * static_cast<size_t>(area.height);
  if (before.size() != after.size() || pixels == 0 || before.size() % pixels != 0) return std::nullopt;
  const size_t bytes_per_pixel = before.size() / pixels;
  int left = area.width, top = area.height, right = -1, bottom = -1;
  for (size_t at = 0; at < before.size(); at += bytes_per_pixel) {
    if (std::equal(before.begin() + static_cast<std::ptrdiff_t>(at),
                   before.begin() + static_cast<std::ptrdiff_t>(at + bytes_per_pixel),
                   after.begin() + static_cast<std::ptrdiff_t>(at))) {
      continue;
    }
    const int x = static_cast<int>(at / bytes_per_pixel % static_cast<size_t>(area.width));
    const int y = static_cast<int>(at / bytes_per_pixel / static_cast<size_t>(area.width));
    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
  }
  if (right < 0) return std::nullopt;
  return ScreenRectangle{area.x + left, area.y + top, right - left + 1, bottom - top + 1};
}

// The history page of the shown window, driven with the keys. The list is found on the screen: moving the
// selection from the first row to the second changes only those two rows, which gives the rows' place; the
// figures watch the first rows of the list there.
class ScreenRemovals {
 public:
  ScreenRemovals(X11DesktopTestClient& keyboard, X11ScreenChanges& screen, uint32_t window)
      : keyboard_(keyboard), screen_(screen), window_(window) {}

  // Shows the page afresh (its search field takes the keys), moves the selection to the first row and finds the
  // rows; false when they cannot be found.
  bool find_rows() {
    if (!show_afresh() || !keyboard_.tap(0, kDownKey)) return false;
    const auto window = screen_.window_area(window_);
    const auto first = window ? settled(*window) : std::nullopt;
    if (!first || !keyboard_.tap(0, kDownKey)) return false;
    const auto second = settled(*window);
    const auto two_rows = second ? changed_rectangle(*first, *second, *window) : std::nullopt;
    if (!two_rows || !keyboard_.tap(0, kUpKey)) return false;
    // The first six rows, within the window.
    const int rows_height = std::min(two_rows->height * 3, window->y + window->height - two_rows->y);
    rows_ = {two_rows->x - window->x, two_rows->y - window->y, two_rows->width, rows_height};
    return settled_rows().has_value();
  }

  // The delete of the first row: Delete opens the confirmation on its cancel button, Tab moves to its accept.
  double deleted() { return show_afresh() && keyboard_.tap(0, kDownKey) ? confirmed(kDeleteKey) : -1; }
  // The clear: the button after the search field.
  double cleared() { return show_afresh() && keyboard_.tap(0, kTabKey) ? confirmed(kReturnKey) : -1; }

  double undone() {
    const auto before = settled_rows();
    return before ? until_rows_change(kModControl, kUndoKey, {*before}) : -1;
  }

 private:
  // Hidden with Escape and shown with the history hotkey, as a user comes back to it: the page then starts on
  // its search field.
  bool show_afresh() {
    if (!keyboard_.tap(0, kEscapeKey) || !wait_until([] { return !window_shown(); }, 10s)) return false;
    if (!keyboard_.tap(kModControl | kModShift | kModAlt, kMainHotkeyKey)) return false;
    if (!wait_until([&] { return shown_window() == window_; }, 10s)) return false;
    const auto window = screen_.window_area(window_);
    return window && settled(*window).has_value();
  }

  std::optional<Pixels> pixels(const ScreenRectangle& area) {
    return screen_.pixels_in(area.x, area.y, area.width, area.height);
  }
  // The pixels of `area` once they stayed the same for kSettled; nothing when they did not within 10 s.
  std::optional<Pixels> settled(const ScreenRectangle& area) {
    auto last = pixels(area);
    auto same_since = Clock::now();
    const auto deadline = same_since + 10s;
    while (last && Clock::now() < deadline) {
      std::this_thread::sleep_for(20ms);
      auto now = pixels(area);
      if (!now) return std::nullopt;
      if (*now != *last) {
        last = std::move(now);
        same_since = Clock::now();
      } else if (Clock::now() - same_since >= kSettled) {
        return last;
      }
    }
    return std::nullopt;
  }
  std::optional<ScreenRectangle> rows_on_screen() {
    const auto window = screen_.window_area(window_);
    if (!window) return std::nullopt;
    return ScreenRectangle{window->x + rows_.x, window->y + rows_.y, rows_.width, rows_.height};
  }
  std::optional<Pixels> settled_rows() {
    const auto rows = rows_on_screen();
    return rows ? settled(*rows) : std::nullopt;
  }

  // Milliseconds from pressing the key until the rows show pixels that are none of `earlier`; below zero when
  // they did not within 10 s. The moment is the end of the first read that saw them, a read (a millisecond or
  // two) late at most.
  double until_rows_change(uint32_t modifiers, uint32_t key, const std::vector<Pixels>& earlier) {
    const auto rows = rows_on_screen();
    if (!rows) return -1;
    const auto pressed = Clock::now();
    if (!keyboard_.tap(modifiers, key)) return -1;
    while (Clock::now() - pressed < 10s) {
      const auto now = pixels(*rows);
      if (!now) return -1;
      if (std::ranges::find(earlier, *now) == earlier.end()) return milliseconds_since(pressed);
    }
    return -1;
  }

  // Opens the confirmation with `key`, moves to its accept button and times its Return. The rows' pixels are
  // taken before the key, once what moved the keys there was drawn, and again once the confirmation dimmed them.
  double confirmed(uint32_t key) {
    const auto before = settled_rows();
    if (!before || !keyboard_.tap(0, key)) return -1;
    const auto dimmed = settled_rows();
    // A key that opened nothing leaves the rows as they were.
    if (!dimmed || *dimmed == *before || !keyboard_.tap(0, kTabKey)) return -1;
    const auto window = screen_.window_area(window_);
    if (!window || !settled(*window)) return -1;
    // The confirmation closing shows the list as it was before, undimmed, until the list itself changes.
    return until_rows_change(0, kReturnKey, {*before, *dimmed});
  }

  X11DesktopTestClient& keyboard_;
  X11ScreenChanges& screen_;
  uint32_t window_;
  ScreenRectangle rows_;  // inside the window
};

// The slowest figure and the median, printed beside the goal under `name`.
void report_figures(benchmark::State& state, const std::string& name, std::vector<double> figures) {
  std::ranges::sort(figures);
  report_against_goal(state, name, figures.back(), kGoalShownMs, "ms");
  state.counters[name + "_median"] = figures[figures.size() / 2];
}

void BM_HistoryRemovalOnScreen(benchmark::State& state) {
  const LargeTextKind& kind = kLargeTextKinds[state.range(0)];
  std::this_thread::sleep_for(3s);  // a display whose clients just left can refuse new ones for a moment
  auto keyboard = X11DesktopTestClient::open();
  auto screen = X11ScreenChanges::watch();
  if (!test::xclip_copy("before the program starts") || window_shown() || !keyboard || !screen) {
    return state.SkipWithError("no X display for xclip and the keys, or a window of ours is shown");
  }
  const auto history = history_of(kItems, kItemBytes, kind.text);
  for (auto _ : state) {
    ResidentProgram program;
    if (!program.start(program_to_measure(RARARODAR_PROGRAM), {}, history)) return state.SkipWithError("no start");
    std::this_thread::sleep_for(20s);
    std::optional<uint32_t> window;
    if (!keyboard->tap(kModControl | kModShift | kModAlt, kMainHotkeyKey) ||
        !wait_until([&] { return (window = shown_window()).has_value(); }, 20s)) {
      return state.SkipWithError(("the history hotkey showed no window: " + program.messages()).c_str());
    }
    ScreenRemovals removals(*keyboard, *screen, *window);
    if (!removals.find_rows()) return state.SkipWithError("the history list's rows were not found on the screen");
    const double load_before = machine_load();
    std::vector<double> deletes, clears, undos, undos_during_write;
    const auto quiet = [&] { return program.wait_until_quiet(500ms, 60s); };
    for (int round = 0; round < kRounds; ++round) {
      // Each from a program at rest, but for the undo a user presses at once after a delete.
      if (!quiet()) return state.SkipWithError("the program did not come to rest");
      deletes.push_back(removals.deleted());
      undos_during_write.push_back(removals.undone());
      if (!quiet()) return state.SkipWithError("the program did not come to rest");
      clears.push_back(removals.cleared());
      if (!quiet()) return state.SkipWithError("the program did not come to rest");
      undos.push_back(removals.undone());
      for (const auto* figures : {&deletes, &clears, &undos, &undos_during_write}) {
        if (std::ranges::min(*figures) < 0) {
          return state.SkipWithError(("a removal or its undo did not change the list: " + program.messages()).c_str());
        }
      }
    }
    const std::string prefix = std::string(kind.name) + "_";
    std::printf("machine load %.2f\n", (load_before + machine_load()) / 2);
    report_figures(state, prefix + "delete_on_screen_ms", deletes);
    report_figures(state, prefix + "clear_on_screen_ms", clears);
    report_figures(state, prefix + "undo_on_screen_ms", undos);
    report_figures(state, prefix + "undo_during_delete_write_on_screen_ms", undos_during_write);
  }
}
BENCHMARK(BM_HistoryRemovalOnScreen)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace rararodar::bench
