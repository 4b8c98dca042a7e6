#include "services/clipboard_capture.h"

#include "clipboard/clipboard_text_access.h"
#include "common/thread_name.h"
#include "store/history_store.h"
#include "store/shared_history.h"
#include "services/history_change_feed.h"

namespace rararodar {
namespace {

size_t data_weight(const ClipboardData& data) {
  size_t bytes = data.text() ? data.text()->size() : 0;
  if (data.html()) bytes += data.html()->document().size();
  if (data.image()) bytes += data.image()->pixels().size();
  for (const auto& path : data.file_paths()) bytes += path.size();
  return bytes;
}


std::optional<ClipboardData> fresh_read(ClipboardCaptureContext& context) {
  if (!context.clipboard_port) return std::nullopt;
  auto port = context.clipboard_port->try_lock_tolerant();
  if (!port || !**port) return std::nullopt;
  auto read = (**port)->read_clipboard_item();
  if (!read) return std::nullopt;
  return std::move(*read);
}

// The fallback road, under the "clipboard workflow" lock for its whole length: text only, into the legacy
// document. Gives the status.
ClipboardCaptureStatus run_fallback_road(ClipboardCaptureContext& context, uint32_t sequence_number,
                                         const std::optional<ItemIdentity>& identity) {
  auto state = context.workflow_state->lock();  // a poisoned "clipboard workflow" lock ends the program
  if (!state->legacy_history) return ClipboardCaptureStatus::NotSaved;
  if (state->last_sequence == sequence_number) return ClipboardCaptureStatus::AlreadySeen;
  state->last_sequence = sequence_number;
  const bool own_write = state->own_write_pending && state->own_write_sequence == sequence_number;
  state->own_write_pending = false;
  if (own_write) return ClipboardCaptureStatus::OwnWrite;

  auto text = read_clipboard_text(*context.clipboard_system);
  if (!text) {
    return text.error() == ClipboardTextReadError::NoText ? ClipboardCaptureStatus::NonTextIgnored
                                                          : ClipboardCaptureStatus::NotSaved;
  }
  if (!identity) return ClipboardCaptureStatus::NotSaved;
  auto moved_to_top =
      append_history_item(*state->legacy_history, *text, identity->id, identity->timestamp, state->max_items);
  if (!moved_to_top) return ClipboardCaptureStatus::NotSaved;
  auto listed = context.history_entries->lock();  // a poisoned "history" lock ends the program
  if (!follow_history_document(*state->legacy_history, *listed, context.post_history_change)) {
    return ClipboardCaptureStatus::NotSaved;
  }
  return *moved_to_top ? ClipboardCaptureStatus::SavedMovedToTop : ClipboardCaptureStatus::Saved;
}

struct ScreenCaptureSettlement {
  ScreenCaptureOutcome outcome = ScreenCaptureOutcome::None;
  std::optional<ClipboardData> image;
};

ScreenCaptureSettlement settle_pending_screen_capture(ClipboardCaptureContext& context, uint32_t sequence_number,
                                                      ClipboardCaptureStatus status,
                                                      const std::optional<ClipboardData>& content) {
  if (!context.pending_screen_capture) return {};
  auto pending = context.pending_screen_capture->try_lock_tolerant();
  if (!pending) return {};  // a poisoned lock skips the step
  auto& capture = **pending;
  if (!capture.deadline_ms) return {};
  if (!content) {
    if (status != ClipboardCaptureStatus::NotSaved) return {};
    capture.deadline_ms.reset();
    return {ScreenCaptureOutcome::Failed, std::nullopt};
  }
  if (context.clock->now_ms() >= *capture.deadline_ms) {
    capture.deadline_ms.reset();
    return {ScreenCaptureOutcome::Expired, std::nullopt};
  }
  if (status != ClipboardCaptureStatus::OwnWrite && content->image() && sequence_number != capture.clipboard_sequence) {
    capture.deadline_ms.reset();
    return {ScreenCaptureOutcome::Captured, *content};
  }
  return {};
}

std::optional<QuickActionPreview> quick_action_preview_for(ClipboardCaptureContext& context,
                                                           const std::optional<ClipboardData>& content) {
  if (!content || !context.quick_action_settings) return std::nullopt;
  // A copy kept during the exit opens no card.
  if (context.gate && !lifecycle_gate_is_running(*context.gate)) return std::nullopt;
  if (context.foreground_is_own_process && context.foreground_is_own_process()) return std::nullopt;
  auto settings = context.quick_action_settings->try_lock_tolerant();
  if (!settings) return std::nullopt;
  return build_quick_action_preview(*content, **settings);
}

}  // namespace

std::shared_ptr<NamedMutex<std::vector<HistoryEntry>>> new_history_entries_lock() {
  return std::make_shared<NamedMutex<std::vector<HistoryEntry>>>("history");
}

std::shared_ptr<NamedMutex<ClipboardWorkflowState>> new_clipboard_workflow_lock(ClipboardWorkflowState state) {
  return std::make_shared<NamedMutex<ClipboardWorkflowState>>("clipboard workflow", std::move(state));
}

size_t ObservedClipboardChange::weight() const {
  return (data_to_store ? data_weight(*data_to_store) : 0) + (fresh_content ? data_weight(*fresh_content) : 0);
}

std::optional<ObservedClipboardChange> observe_clipboard_change(ClipboardCaptureContext& context,
                                                                uint32_t sequence_number) {
  // A reported copy is work already asked for: it is kept even once the exit began.
  auto token = lifecycle_gate_enter_to_finish(context.gate);
  if (!token) return std::nullopt;
  ObservedClipboardChange change{sequence_number, std::move(*token), new_item_identity(),
                                 std::nullopt,    std::nullopt,      std::nullopt};
  if (context.history_service) {
    auto read = read_clipboard_for_capture(*context.history_service, sequence_number);
    if (auto* data = std::get_if<ClipboardData>(&read)) {
      change.data_to_store = std::move(*data);
      return change;
    }
    change.status =
        std::holds_alternative<OwnPublish>(read) ? ClipboardCaptureStatus::OwnWrite : ClipboardCaptureStatus::NotSaved;
    const auto* error = std::get_if<std::string>(&read);
    if (error && *error == CLIPBOARD_EMPTY) {
      change.status = ClipboardCaptureStatus::NothingOffered;
      return change;
    }
    if (error && (*error == CLIPBOARD_TOO_LARGE || *error == CLIPBOARD_TEXT_TOO_LARGE)) {
      const bool text = *error == CLIPBOARD_TEXT_TOO_LARGE;
      change.failure = text ? CAPTURE_TEXT_TOO_LARGE_FAILURE : CAPTURE_TOO_LARGE_FAILURE;
      change.oversized = text ? OversizedCopy::Text : OversizedCopy::Image;
      // Read again it would only be too large again.
      return change;
    }
  } else {
    change.status = run_fallback_road(context, sequence_number, change.identity);
  }
  if (static_cast<uint8_t>(*change.status) >= static_cast<uint8_t>(ClipboardCaptureStatus::NonTextIgnored)) {
    change.fresh_content = fresh_read(context);
  }
  return change;
}

void settle_clipboard_change(ClipboardCaptureContext& context, ObservedClipboardChange change) {
  std::vector<ObservedClipboardChange> changes;
  changes.push_back(std::move(change));
  settle_clipboard_changes(context, std::move(changes));
}

void settle_clipboard_changes(ClipboardCaptureContext& context, std::vector<ObservedClipboardChange> changes) {
  std::vector<CapturedItem> captured;
  for (const auto& change : changes) {
    if (change.data_to_store) captured.push_back({&*change.data_to_store, &change.identity});
  }
  CapturedItemsAppend appended;
  if (!captured.empty()) {
    appended = append_captured_items(*context.history_service, captured);
    // The list takes the group's step: its new rows, the rows trimmed, an equal copy moved up.
    (void)follow_history_store(context.history_service->history(), *context.history_entries,
                               context.post_history_change);
  }

  size_t next_appended = 0;
  for (auto& change : changes) {
    ClipboardChangeCompletion completion;
    std::optional<ClipboardData> content;
    if (change.data_to_store) {
      const auto& result = appended.results[next_appended++];
      completion.status = result ? ClipboardCaptureStatus::Saved : ClipboardCaptureStatus::NotSaved;
      if (!result) {
        completion.failure = "the history could not save it: " + result.error().reason;
        completion.out_of_space = result.error().out_of_space;
      }
      completion.history_told = appended.history_told;
      content = std::move(change.data_to_store);
      completion.new_clipboard_content = content;
    } else {
      completion.status = change.status.value_or(ClipboardCaptureStatus::NotSaved);
      completion.failure = std::move(change.failure);
      completion.oversized = change.oversized;
      content = std::move(change.fresh_content);
    }

    auto screen = settle_pending_screen_capture(context, change.sequence_number, completion.status, content);
    completion.captured_screen_image = std::move(screen.image);
    completion.screen_capture_expired = screen.outcome == ScreenCaptureOutcome::Expired;
    completion.screen_capture_failed = screen.outcome == ScreenCaptureOutcome::Failed;
    completion.quick_action_preview = quick_action_preview_for(context, content);
    completion.preview_present = completion.quick_action_preview.has_value();
    completion.gate_token = std::move(change.gate_token);
    if (context.post_completion) context.post_completion(std::move(completion));
  }
}

void run_clipboard_workflow(ClipboardCaptureContext& context, uint32_t sequence_number) {
  if (auto change = observe_clipboard_change(context, sequence_number)) {
    settle_clipboard_change(context, std::move(*change));
  }
}

void run_clipboard_capture_thread(ClipboardCaptureContext& context, ClipboardSequenceReceiver& receiver,
                                  uint32_t first_sequence, const std::atomic<bool>& stop, CaptureQueue& queue) {
  auto hand_over = [&](uint32_t sequence_number) {
    auto change = observe_clipboard_change(context, sequence_number);
    if (!change) return;  // the gate refused: the number is dropped
    const size_t weight = change->weight();
    // Waits while the store thread is behind, past a stop request too: the store thread runs until this
    // thread ended, and a change dropped here would hold nothing but a read already done.
    while (queue.push_for(*change, weight, CLIPBOARD_CAPTURE_WAIT) == CaptureQueue::PushResult::Full) {
    }
  };

  // A number not after the first was read with it (numbers wrap around).
  const auto later = [first_sequence](uint32_t number) { return static_cast<int32_t>(number - first_sequence) > 0; };
  hand_over(first_sequence);
  // Sleeps until a number comes or the stop wakes it; a gone listener leaves it asleep until the stop.
  while (!stop.load()) {
    auto number = receiver.receive_until_woken();
    if (!number) break;
    if (later(*number)) hand_over(*number);
  }
  // The numbers that arrived before the stop are copies made before it.
  while (auto number = receiver.receive_for(std::chrono::milliseconds{0})) {
    if (later(*number)) hand_over(*number);
  }
}

void run_clipboard_store_thread(ClipboardCaptureContext& context, CaptureQueue& queue) {
  while (auto first = queue.pop()) {
    std::vector<ObservedClipboardChange> changes;
    changes.push_back(std::move(*first));
    while (changes.size() < STORE_GROUP_ITEMS) {
      auto next = queue.try_pop();
      if (!next) break;
      changes.push_back(std::move(*next));
    }
    settle_clipboard_changes(context, std::move(changes));
  }
}

ClipboardCaptureService::ClipboardCaptureService(ClipboardListener listener,
                                                 std::shared_ptr<ClipboardCaptureContext> context)
    : listener_(std::move(listener)),
      context_(std::move(context)),
      queue_(std::make_shared<CaptureQueue>(CAPTURE_QUEUE_ITEMS, CAPTURE_QUEUE_BYTES)) {}

ClipboardCaptureService::~ClipboardCaptureService() { stop(); }

void ClipboardCaptureService::stop() {
  // The listener first: it hands on every change made before the stop, which the capture thread then drains.
  if (listener_) (void)stop_clipboard_listener(*listener_);
  stop_.store(true);
  if (wake_capture_) wake_capture_->wake();
  if (capture_thread_.joinable()) capture_thread_.join();
  queue_->close_senders();
  if (store_thread_.joinable()) store_thread_.join();
  if (listener_) {
    drop_clipboard_listener(*listener_);
    listener_.reset();
  }
}

std::expected<std::unique_ptr<ClipboardCaptureService>, std::string> start_clipboard_capture(
    ClipboardListener listener, std::shared_ptr<ClipboardCaptureContext> context, uint32_t first_sequence) {
  auto receiver = listener.take_sequence_receiver();
  if (!receiver) return std::unexpected(std::string("the listener's sequence receiver was already taken"));
  std::unique_ptr<ClipboardCaptureService> service(
      new ClipboardCaptureService(std::move(listener), std::move(context)));
  auto* raw = service.get();
  raw->wake_capture_ = receiver->wake_handle();
  try {
    raw->store_thread_ = std::thread([context = raw->context_, queue = raw->queue_] {
      set_current_thread_name(CLIPBOARD_STORE_THREAD_NAME);
      run_clipboard_store_thread(*context, *queue);
    });
    raw->capture_thread_ = std::thread(
        [context = raw->context_, queue = raw->queue_, receiver = std::move(*receiver), stop = &raw->stop_,
         first_sequence]() mutable {
          set_current_thread_name(CLIPBOARD_CAPTURE_THREAD_NAME);
          run_clipboard_capture_thread(*context, receiver, first_sequence, *stop, *queue);
        });
  } catch (const std::system_error& error) {
    service->stop();
    return std::unexpected(std::string("the capture threads could not start: ") + error.what());
  }
  return service;
}

}  // namespace rararodar
