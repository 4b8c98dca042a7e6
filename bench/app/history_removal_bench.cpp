// A delete, a clear and an undo on a large history (2,000 texts of 30 KB, MaxHistoryItems 2000), for each of
// three kinds of text (prose, source code, incompressible base64; argument 0, 1, 2):
// - BM_HistoryRemovalOnScreen: the real program (set DISPLAY to an Xvfb display with no other program of ours on
//   it; xclip must be installed) on a prepared data folder, its history page shown. It finds the list and the
//   control that holds the keys through the program's test controls, which only a build with its tests has:
//   run it from a Release build configured with them (build/release-tests, as the README says); from the build
//   `bash scripts/run` makes it says so and measures nothing. Each is
//   timed from the key that does it (the confirmation's accept for a delete and a clear, Ctrl+Z for an undo)
//   until the pixels of the history list on the screen show something else than before the key and than the
//   dimmed list behind the confirmation. The delete, the clear and the undo of the clear each start from a
//   program at rest; the undo of the delete is pressed once the list showed the delete (0.3 s without a change),
//   while its write of history.json still runs. Printed beside the goal: the slowest of each (the median beside
//   it as a counter), and the machine's load.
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
#include "support/socket_line.h"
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

// The on-screen figures.

// Hotkey key codes: Ctrl + Shift + Alt + V shows the history page of a fresh data folder.
constexpr uint32_t kMainHotkeyKey = 'V';
constexpr uint32_t kTabKey = 9;
constexpr uint32_t kReturnKey = 13;
constexpr uint32_t kDownKey = 40;
constexpr uint32_t kDeleteKey = 46;
constexpr uint32_t kUndoKey = 'Z';
constexpr int kRounds = 3;
// A list whose pixels stay so long has settled: its rows are laid out and drawn.
constexpr auto kSettled = 300ms;

struct ScreenRectangle {
  int x = 0, y = 0, width = 0, height = 0;
};

// A named control of the running program, as its test build's control socket answers.
struct ProgramControl {
  ScreenRectangle rect;
  bool visible = false;
  bool focus = false;
};

std::optional<ProgramControl> program_control(const ResidentProgram& program, const std::string& name) {
  const auto answer =
      nlohmann::json::parse(test::ask_socket(program.home() / "controls", name), nullptr, false);
  if (!answer.is_object() || answer.value("found", false) != true) return std::nullopt;
  return ProgramControl{{answer.value("x", 0), answer.value("y", 0), answer.value("width", 0), answer.value("height", 0)},
                        answer.value("visible", false), answer.value("focus", false)};
}

bool control_has_keys(const ResidentProgram& program, const std::string& name) {
  return wait_until([&] {
    const auto control = program_control(program, name);
    return control && control->visible && control->focus;
  }, 10s);
}

class ScreenRemovals {
 public:
  ScreenRemovals(ResidentProgram& program, X11DesktopTestClient& keyboard, X11ScreenChanges& screen, ScreenRectangle list)
      : program_(program), keyboard_(keyboard), screen_(screen), list_(list) {}

  // The list's pixels once they stayed the same for kSettled; nothing when they did not within 10 s.
  std::optional<std::vector<uint8_t>> settled_list() {
    auto last = list_pixels();
    auto same_since = Clock::now();
    const auto deadline = same_since + 10s;
    while (last && Clock::now() < deadline) {
      std::this_thread::sleep_for(20ms);
      auto now = list_pixels();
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

  // Milliseconds from pressing the key until the list shows pixels that are none of `earlier`; below zero when
  // it did not within 10 s. The moment is the end of the first read that saw them, a read (a millisecond or
  // two) late at most.
  double until_list_changes(uint32_t modifiers, uint32_t key, const std::vector<std::vector<uint8_t>>& earlier) {
    const auto pressed = Clock::now();
    if (!keyboard_.tap(modifiers, key)) return -1;
    while (Clock::now() - pressed < 10s) {
      const auto pixels = list_pixels();
      if (!pixels) return -1;
      if (std::ranges::find(earlier, *pixels) == earlier.end()) return milliseconds_since(pressed);
    }
    return -1;
  }

  // Opens the confirmation with `key`, moves to its accept button and times its Return. The list's pixels are
  // taken before the key, once what moved the keys to the opener was drawn.
  double confirmed(uint32_t key) {
    const auto before = settled_list();
    if (!before || !keyboard_.tap(0, key) || !control_has_keys(program_, "history-confirm-cancel") ||
        !keyboard_.tap(0, kTabKey) || !control_has_keys(program_, "history-confirm-accept")) {
      return -1;
    }
    const auto dimmed = settled_list();
    if (!dimmed) return -1;
    // The confirmation closing shows the list as it was before, undimmed, until the list itself changes.
    return until_list_changes(0, kReturnKey, {*before, *dimmed});
  }

  double deleted() {
    // Down takes the keys from the search field to the list, whose Delete asks to delete the selected row.
    return keyboard_.tap(0, kDownKey) ? confirmed(kDeleteKey) : -1;
  }

  double cleared() {
    for (int step = 0; step < 10; ++step) {
      const auto button = program_control(program_, "history-clear-request");
      if (button && button->focus) return confirmed(kReturnKey);
      if (!keyboard_.tap(0, kTabKey)) return -1;
      std::this_thread::sleep_for(100ms);
    }
    return -1;
  }

  double undone() {
    const auto before = settled_list();
    return before ? until_list_changes(kModControl, kUndoKey, {*before}) : -1;
  }

 private:
  std::optional<std::vector<uint8_t>> list_pixels() {
    return screen_.pixels_in(list_.x, list_.y, list_.width, list_.height);
  }

  ResidentProgram& program_;
  X11DesktopTestClient& keyboard_;
  X11ScreenChanges& screen_;
  ScreenRectangle list_;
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
  const ResidentProgram::HomePreparation home = [&](const fs::path& folder) {
    auto environment = history(folder);
    environment.push_back("RARARODAR_TEST_CONTROL_SOCKET=" + (folder / "controls").string());
    return environment;
  };
  for (auto _ : state) {
    ResidentProgram program;
    if (!program.start(program_to_measure(RARARODAR_PROGRAM), {}, home)) return state.SkipWithError("no start");
    std::this_thread::sleep_for(20s);
    if (!fs::exists(program.home() / "controls")) {
      return state.SkipWithError(
          "the program has no test controls, which the on-screen figures need to find the list and the keys: "
          "run history_removal_bench of a Release build with its tests (build/release-tests, see the README)");
    }
    std::optional<ProgramControl> list;
    if (!keyboard->tap(kModControl | kModShift | kModAlt, kMainHotkeyKey) ||
        !wait_until([&] { return (list = program_control(program, "history-list")) && list->visible; }, 20s) ||
        !control_has_keys(program, "search-input")) {
      return state.SkipWithError(("the history hotkey showed no list: " + program.messages()).c_str());
    }
    ScreenRemovals removals(program, *keyboard, *screen, list->rect);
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
