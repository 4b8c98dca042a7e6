#include "app/wiring/capture_road_start.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "app/wiring/history_notice.h"
#include "runtime/ui_thread_dispatch.h"
#include "services/clipboard_history_service.h"
#include "clipboard/clipboard_listener.h"
#include "clipboard/system_clipboard_port.h"
#include "common/clock.h"
#include "common/try.h"
#include "platform/desktop_factory.h"
#include "store/clipboard_temp_cache.h"
#include "store/history_full_store.h"
#include "store/shared_history.h"

namespace rararodar {

CaptureRoad::~CaptureRoad() { stop(); }

void CaptureRoad::stop() {
  // The gate first, so no change that arrives meanwhile starts new UI work.
  if (gate_) (void)lifecycle_gate_begin_shutdown(*gate_);
  if (capture_) capture_->stop();
  // Nothing posts any more; a record posted after the event loop ended would wait for a pass that never
  // comes, its gate token with it. Dropping the poster releases such records now, before the drain check.
  if (context_) context_->post_completion = nullptr;
  // The program ends here; the pages may hold the history past it.
  if (history_) write_history_journal_now(*history_);
}

ClipboardWatchStart start_clipboard_watch() {
  auto clipboard = start_desktop_clipboard();
  if (!clipboard) return std::unexpected("the X11 clipboard: " + clipboard.error());
  // Taken before the listener comes, which keeps what the clipboard holds then under this number or a later one.
  const uint32_t first_sequence = clipboard->updates->sequence_number();
  auto listener = start_clipboard_listener(*clipboard->updates);
  if (!listener) {
    return std::unexpected(std::string("the clipboard listener: ") + clipboard_listener_error_message(listener.error()));
  }
  return ClipboardWatch{std::move(*clipboard), std::move(*listener), first_sequence};
}

HistoryOpening open_shared_history(const std::filesystem::path& path, uint64_t max_items) {
  // The limit reaches the opening too: a history.json changed while the program was stopped is taken in within it.
  auto store = RARARODAR_TRY(open_history_full_store(path, max_items));
  OpenedHistory opened;
  opened.notices = store.notices;
  opened.events = std::exchange(store.events, {});
  opened.history = new_shared_history(std::move(store), max_items);
  return opened;
}

uint64_t road_history_items(const AppSettings& settings) {
  return std::min(settings.max_history_items, kHistoryDocumentItemLimit);
}

std::expected<std::unique_ptr<CaptureRoad>, CaptureRoadError> start_capture_road(CaptureRoadConfig config) {
  auto road = std::make_unique<CaptureRoad>();
  auto failed = [](std::string message) { return std::unexpected(CaptureRoadError{std::move(message), {}}); };

  auto watch = config.watch ? std::move(*config.watch) : start_clipboard_watch();
  if (!watch) return failed(std::move(watch.error()));
  road->clipboard_ = std::move(watch->clipboard);

  const auto history_path = config.data_folder / "history.json";
  auto opened = config.open_history ? config.open_history()
                                    : open_shared_history(history_path, road_history_items(config.settings));
  if (!opened) {
    // A refused link is named by the error itself, which need not be history.json.
    std::string where = opened.error().link.empty() ? history_path.string() + ": " : "the history: ";
    return std::unexpected(
        CaptureRoadError{where + describe(opened.error()), history_open_failure_notice(opened.error())});
  }
  road->history_notices_ = std::move(opened->notices);
  road->history_ = std::move(opened->history);
  if (config.history_events) {
    // What opening met is told as what the running store meets is.
    for (auto& event : opened->events) config.history_events(std::move(event));
    set_history_event_sink(*road->history_, std::move(config.history_events));
  }

  const auto settings_path = config.data_folder / "settings.json";
  auto cache = config.cache ? std::expected<std::shared_ptr<ClipboardTempCache>, TempCacheError>(config.cache)
                            : ClipboardTempCache::open({config.settings.temp_directory_path,
                                         config.settings.max_total_temp_size_bytes,
                                         config.settings.clipboard_max_memory_size_threshold_in_bytes},
                                        default_temp_cache_folder(settings_path));
  if (!cache) return failed("the temporary cache: " + cache.error().message);
  road->cache_ = std::move(*cache);

  auto port = new_caching_clipboard(std::make_shared<SystemClipboardPort>(*road->clipboard_.system), road->cache_);
  road->service_ = std::make_shared<ClipboardHistoryService>(road->history_, port);
  if (config.gate) {
    road->gate_ = config.gate;
  } else {
    road->gate_ = LifecycleGate::create();
    if (!lifecycle_gate_start(*road->gate_)) return failed("the lifecycle gate did not start");
  }

  auto context = std::make_shared<ClipboardCaptureContext>();
  context->gate = road->gate_;
  context->history_entries = new_history_entries_lock();
  context->post_history_change = std::move(config.post_history_change);
  context->clipboard_system = road->clipboard_.system;
  context->clipboard_port = std::make_shared<NamedMutex<std::shared_ptr<ClipboardPort>>>("clipboard port", port);
  context->pending_screen_capture = std::make_shared<NamedMutex<PendingScreenCapture>>("pending screen capture");
  context->quick_action_settings = std::make_shared<NamedMutex<QuickActionSettings>>("quick action settings",
                                                                               config.quick_action_settings);
  context->history_service = road->service_;
  context->clock = std::make_shared<MonotonicClock>();
  context->post_completion = std::move(config.post_completion);
  road->context_ = context;

  auto capture = start_clipboard_capture(std::move(watch->listener), context, watch->first_sequence);
  if (!capture) return failed("the capture threads: " + capture.error());
  road->capture_ = std::move(*capture);
  return road;
}

void mark_later_records(std::vector<ClipboardChangeCompletion>& pass) {
  bool later_record = false, later_content = false, later_preview = false;
  for (auto record = pass.rbegin(); record != pass.rend(); ++record) {
    record->later_record_follows = later_record;
    record->later_content_follows = later_content;
    record->later_preview_follows = later_preview;
    later_record = true;
    // A copy too large to read replaces the content shown as well.
    later_content = later_content || record->new_clipboard_content.has_value() ||
                    record->oversized != OversizedCopy::None;
    later_preview = later_preview || record->quick_action_preview.has_value();
  }
}

namespace {

// Records posted but not handed to the consumer yet; one UI task takes all of them.
struct WaitingCompletions {
  explicit WaitingCompletions(CompletionConsumer consumer) : consumer(std::move(consumer)) {}
  const CompletionConsumer consumer;
  std::mutex mutex;
  std::vector<ClipboardChangeCompletion> records;

  std::vector<ClipboardChangeCompletion> take() {
    std::vector<ClipboardChangeCompletion> taken;
    std::lock_guard lock(mutex);
    taken.swap(records);
    return taken;
  }

  // On the UI thread.
  void hand_over() {
    std::vector<ClipboardChangeCompletion> pass = take();
    mark_later_records(pass);
    for (auto& record : pass) {
      if (consumer) consumer(std::move(record));
      record = {};  // released one by one, its gate token with it
    }
  }
};

// The UI task of one pass. Dropped unrun (the event loop ended first), it releases the records it would have
// taken, so no gate token outlives the loop. It does not keep the records alive: once the poster is gone they
// are released with it, even while this task still waits in a loop that will not run again.
class HandOverTask {
 public:
  explicit HandOverTask(const std::shared_ptr<WaitingCompletions>& waiting) : waiting_(waiting) {}
  HandOverTask(HandOverTask&& other) noexcept : waiting_(std::move(other.waiting_)) {}
  HandOverTask(const HandOverTask&) = delete;
  HandOverTask& operator=(const HandOverTask&) = delete;
  HandOverTask& operator=(HandOverTask&&) = delete;
  ~HandOverTask() {
    if (auto waiting = waiting_.lock()) (void)waiting->take();
  }

  void operator()() {
    auto waiting = std::exchange(waiting_, {}).lock();
    if (waiting) waiting->hand_over();
  }

 private:
  std::weak_ptr<WaitingCompletions> waiting_;
};

}  // namespace

CompletionPoster ui_thread_completion_poster(CompletionConsumer consumer) {
  auto waiting = std::make_shared<WaitingCompletions>(std::move(consumer));
  return [waiting](ClipboardChangeCompletion completion) {
    {
      std::lock_guard lock(waiting->mutex);
      waiting->records.push_back(std::move(completion));
      // A task is on its way already: it takes this record too.
      if (waiting->records.size() > 1) return true;
    }
    // Refused, the task is released at once and the records with it.
    return post_to_ui_thread(HandOverTask(waiting));
  };
}

}  // namespace rararodar
