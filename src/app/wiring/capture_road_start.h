#pragma once

// Start-up and shutdown of the clipboard capture road in the running program: the X11 clipboard, the history
// store in the data folder, the temporary cache, the listener and the capture threads.

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clipboard/clipboard_listener.h"
#include "platform/desktop_factory.h"
#include "runtime/lifecycle_gate.h"
#include "services/clipboard_capture.h"
#include "settings/app_settings.h"
#include "store/history_full_store.h"

namespace rararodar {

class SharedHistory;
class ClipboardTempCache;
class ClipboardHistoryService;

// The clipboard watched ahead of the road: from its start every change is numbered and its content kept, so
// the road, which starts once the history is read, stores the copies made meanwhile.
struct ClipboardWatch {
  DesktopClipboard clipboard;
  ClipboardListener listener;
  // The change the clipboard held as the watch began: the road reads it first, then every later one.
  uint32_t first_sequence = 0;
};
// The error is the road's one line of what could not be started.
using ClipboardWatchStart = std::expected<ClipboardWatch, std::string>;
[[nodiscard]] ClipboardWatchStart start_clipboard_watch();

// The history as the road takes it: the shared store, its own thread started, and what opening it found.
struct OpenedHistory {
  std::shared_ptr<SharedHistory> history;
  std::vector<std::string> notices;       // what opening found and did (a damaged file set aside...)
  std::vector<HistoryStoreEvent> events;  // told as what the running store meets is
};
using HistoryOpening = std::expected<OpenedHistory, HistoryFullStoreError>;
// Gives the opened history, waiting for it when it is still being opened.
using HistoryOpener = std::function<HistoryOpening()>;

// Opens history.json at `path` and shares it, keeping at most `max_items`. The store's own thread (its journal
// writes, the compaction of its texts) takes the calling thread's priority.
[[nodiscard]] HistoryOpening open_shared_history(const std::filesystem::path& path, uint64_t max_items);
// The items the road's history keeps under these settings.
[[nodiscard]] uint64_t road_history_items(const AppSettings& settings);

struct CaptureRoadConfig {
  std::filesystem::path data_folder;  // holds history.json and settings.json
  AppSettings settings;
  CompletionPoster post_completion;
  // The program's gate, already running; none makes a gate of the road's own and starts it.
  std::shared_ptr<LifecycleGate> gate;
  // The program's temporary cache; none opens one for the data folder.
  std::shared_ptr<ClipboardTempCache> cache;
  // Gets what the history store reports on its own while the road runs (see set_history_event_sink).
  std::function<void(HistoryStoreEvent)> history_events;
  // The history opened ahead (start-up opens it while the window is built); none opens history.json of the
  // data folder here.
  HistoryOpener open_history;
  // Gets each step of the listed entries (see ClipboardCaptureContext).
  std::function<void(HistoryChangeSet)> post_history_change = {};
  // Whether a copy gets a card, from the first read on: the capture threads start with the road.
  QuickActionSettings quick_action_settings = {};
  // The clipboard watched since the program's start; none starts watching it here.
  std::optional<ClipboardWatchStart> watch = {};
};

struct CaptureRoadError {
  std::string message;         // one line naming what could not be opened
  std::string history_notice;  // for the user when it was the history: what is wrong and where; else empty
};

// The running road. Members are released in the reverse order of their start, after the threads ended.
class CaptureRoad {
 public:
  CaptureRoad() = default;
  CaptureRoad(const CaptureRoad&) = delete;
  CaptureRoad& operator=(const CaptureRoad&) = delete;
  ~CaptureRoad();

  // Refuses new work at the gate (a copy already reported is still stored), then stops the capture thread,
  // the store thread and the listener, in that order, and releases the records the UI can no longer take.
  // Later calls do nothing.
  void stop();

  const std::shared_ptr<LifecycleGate>& gate() const { return gate_; }
  const std::shared_ptr<SharedHistory>& history() const { return history_; }
  const std::shared_ptr<ClipboardCaptureContext>& context() const { return context_; }
  // What opening the history found and did (a damaged file set aside, unreadable items kept aside).
  const std::vector<std::string>& history_notices() const { return history_notices_; }

 private:
  friend std::expected<std::unique_ptr<CaptureRoad>, CaptureRoadError> start_capture_road(CaptureRoadConfig config);

  DesktopClipboard clipboard_;
  std::shared_ptr<SharedHistory> history_;
  std::shared_ptr<ClipboardTempCache> cache_;
  std::shared_ptr<ClipboardHistoryService> service_;
  std::shared_ptr<LifecycleGate> gate_;
  std::shared_ptr<ClipboardCaptureContext> context_;
  std::unique_ptr<ClipboardCaptureService> capture_;
  std::vector<std::string> history_notices_;
};

// Builds and starts everything.
[[nodiscard]] std::expected<std::unique_ptr<CaptureRoad>, CaptureRoadError> start_capture_road(CaptureRoadConfig config);

// What the UI thread does with a finished change.
using CompletionConsumer = std::function<void(ClipboardChangeCompletion)>;

// A poster that hands the records to the UI event loop and gives them to `consumer` there, in order. The
// records waiting when the loop comes round are handed over in one pass, each marked with what a later one
// of the pass shows anew, so a burst of copies costs the UI thread one refresh, not one per copy.
CompletionPoster ui_thread_completion_poster(CompletionConsumer consumer);

// Marks each record of a pass with what the records after it bring.
void mark_later_records(std::vector<ClipboardChangeCompletion>& pass);

}  // namespace rararodar
