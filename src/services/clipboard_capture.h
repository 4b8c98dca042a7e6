#pragma once

// The capture road: every clipboard change number from the listener becomes one stored history item.
//
// Another program's clipboard content lives only as long as that program owns the clipboard, so a change is
// read the moment its number arrives, on the capture thread, and stored afterwards, in order, on a second
// thread. Storing (a full document write with fsync) is far slower than a read; with one thread doing both,
// quick successive copies were gone before their turn came.

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "clipboard/clipboard_data.h"
#include "clipboard/clipboard_listener.h"
#include "clipboard/clipboard_port.h"
#include "clipboard/item_identity.h"
#include "common/bounded_queue.h"
#include "common/clock.h"
#include "common/named_mutex.h"
#include "platform/clipboard_system.h"
#include "runtime/lifecycle_gate.h"
#include "services/clipboard_history_service.h"
#include "services/clipboard_workflow_state.h"
#include "services/quick_action_preview.h"
#include "store/history_change_set.h"
#include "store/history_document.h"
#include "transform/screen_capture_start.h"

namespace rararodar {

inline constexpr std::string_view CLIPBOARD_CAPTURE_THREAD_NAME = "rararodar-clipboard-capture";
inline constexpr std::string_view CLIPBOARD_STORE_THREAD_NAME = "rararodar-clipboard-store";
inline constexpr std::chrono::milliseconds CLIPBOARD_CAPTURE_WAIT{100};
// Changes read but not yet stored; past either bound the capture thread waits for the store thread.
inline constexpr size_t CAPTURE_QUEUE_ITEMS = 4096;
inline constexpr size_t CAPTURE_QUEUE_BYTES = size_t{256} << 20;
// At most this many waiting changes are stored with one history write.
inline constexpr size_t STORE_GROUP_ITEMS = 64;
// The failures of a copy whose only content was an image over the image limit or a text over the text limit.
inline constexpr std::string_view CAPTURE_TOO_LARGE_FAILURE = "the copy is too large: images are kept up to 64 MiB";
inline constexpr std::string_view CAPTURE_TEXT_TOO_LARGE_FAILURE = "the copy is too large: texts are kept up to 4 MiB";

// The part of a copy too large to be read, when nothing else of it could be: the clipboard holds it, but the
// program has none of it.
enum class OversizedCopy : uint8_t { None, Text, Image };

enum class ClipboardCaptureStatus : uint8_t {
  AlreadySeen = 0,
  OwnWrite = 1,
  NonTextIgnored = 2,
  Saved = 3,
  SavedMovedToTop = 4,  // fallback road: an equal earlier capture went to the top
  // Nothing was on the clipboard (nobody copied yet, or the program that copied quit): no copy to save.
  NothingOffered = 5,
  NotSaved = 255,
};

enum class ScreenCaptureOutcome : uint8_t { None, Captured, Expired, Failed };

// Posted to the UI thread once per handled change. Releasing it releases the gate token.
struct ClipboardChangeCompletion {
  std::optional<ClipboardData> captured_screen_image;
  std::optional<QuickActionPreview> quick_action_preview;
  std::optional<ClipboardData> new_clipboard_content;
  std::optional<LifecycleToken> gate_token;
  bool preview_present = false;
  bool screen_capture_expired = false;
  bool screen_capture_failed = false;
  ClipboardCaptureStatus status = ClipboardCaptureStatus::NotSaved;
  // Why a change read for the history was not saved there, in one line; empty otherwise.
  std::string failure;
  // The history's write of it was refused for want of disk space.
  bool out_of_space = false;
  // The copy was too large to read: the content shown before is no longer the clipboard's.
  OversizedCopy oversized = OversizedCopy::None;
  // The history told the user itself what became of the write (a changed history.json merged, a copy not kept):
  // its message on the status line stays.
  bool history_told = false;
  // Set on the UI thread when later records are handed over in the same pass: the history list, the card and
  // the content shown are then built once, for the newest change, not once per change of a burst.
  bool later_record_follows = false;
  bool later_content_follows = false;  // a later record brings new clipboard content
  bool later_preview_follows = false;  // a later record brings a card
};

// Hands the record to the UI event loop; false when the loop cannot take it (the record is then released).
using CompletionPoster = std::function<bool(ClipboardChangeCompletion)>;

// Everything the capture road shares with the rest of the program.
struct ClipboardCaptureContext {
  std::shared_ptr<LifecycleGate> gate;
  // The rows the UI lists are built from, and where each step of them goes (called with their lock held).
  std::shared_ptr<NamedMutex<std::vector<HistoryEntry>>> history_entries;
  std::function<void(HistoryChangeSet)> post_history_change;
  // Fallback road only (no history service).
  std::shared_ptr<NamedMutex<ClipboardWorkflowState>> workflow_state;
  // Sequence numbers, and the text-only reads of the fallback road.
  std::shared_ptr<ClipboardSystem> clipboard_system;
  // Reads that are not captures; its lock's poisoning is tolerated.
  std::shared_ptr<NamedMutex<std::shared_ptr<ClipboardPort>>> clipboard_port;
  std::shared_ptr<NamedMutex<PendingScreenCapture>> pending_screen_capture;
  std::shared_ptr<NamedMutex<QuickActionSettings>> quick_action_settings;
  // Absent: the fallback road stores text only, through the legacy workflow state.
  std::shared_ptr<ClipboardHistoryService> history_service;
  std::shared_ptr<const Clock> clock;
  // Whether the focused window belongs to this process; a copy made there gets no quick action preview.
  std::function<bool()> foreground_is_own_process;
  CompletionPoster post_completion;
};

// The locks of a context, named as the rest of the program knows them.
std::shared_ptr<NamedMutex<std::vector<HistoryEntry>>> new_history_entries_lock();
std::shared_ptr<NamedMutex<ClipboardWorkflowState>> new_clipboard_workflow_lock(ClipboardWorkflowState state);

// What the capture thread learnt of one change: read at once, stored later by `settle_clipboard_change`.
struct ObservedClipboardChange {
  uint32_t sequence_number = 0;
  LifecycleToken gate_token;
  std::optional<ItemIdentity> identity;
  // Normal road: the data read to be stored. Absent for an own write, a failed read and the fallback road.
  std::optional<ClipboardData> data_to_store;
  // Set when the status is already known without storing (fallback road, own write, failed read).
  std::optional<ClipboardCaptureStatus> status;
  // Content for the later steps when nothing is stored: a fresh read through the context's port.
  std::optional<ClipboardData> fresh_content;
  // Why a change the history should have had was not read, in one line; empty otherwise.
  std::string failure;
  OversizedCopy oversized = OversizedCopy::None;

  size_t weight() const;
};

// The reading half: enters the gate, checks for an own write, reads. Nothing when the gate refuses.
std::optional<ObservedClipboardChange> observe_clipboard_change(ClipboardCaptureContext& context,
                                                                uint32_t sequence_number);
// The storing half: appends, brings the shared list up to the store (its step posted), settles a pending screen capture, builds the quick
// action preview and posts the completion.
void settle_clipboard_change(ClipboardCaptureContext& context, ObservedClipboardChange change);
// The same for several changes, oldest first: their appends share one history write, and each change gets
// its completion, in order, once that write is done.
void settle_clipboard_changes(ClipboardCaptureContext& context, std::vector<ObservedClipboardChange> changes);
// Both halves at once.
void run_clipboard_workflow(ClipboardCaptureContext& context, uint32_t sequence_number);

using CaptureQueue = BoundedQueue<ObservedClipboardChange>;

// The capture thread's body: the change `first_sequence` once, then every later number received until `stop`
// is set and the receiver woken, then the later numbers already waiting. A number received that is not later
// than `first_sequence` was read with it.
void run_clipboard_capture_thread(ClipboardCaptureContext& context, ClipboardSequenceReceiver& receiver,
                                  uint32_t first_sequence, const std::atomic<bool>& stop, CaptureQueue& queue);
// The store thread's body: settles every observed change in order until the capture side closed the queue;
// the changes waiting when it comes round are settled together.
void run_clipboard_store_thread(ClipboardCaptureContext& context, CaptureQueue& queue);

// The running capture road: the listener, the capture thread and the store thread.
class ClipboardCaptureService {
 public:
  ClipboardCaptureService(const ClipboardCaptureService&) = delete;
  ClipboardCaptureService& operator=(const ClipboardCaptureService&) = delete;
  ~ClipboardCaptureService();

  // Sets the stop flag and joins the capture thread (it sees the flag within 100 ms of its current pass),
  // lets the store thread store what was read and joins it, then stops the listener (at most 5 s).
  // Later calls do nothing.
  void stop();

 private:
  friend std::expected<std::unique_ptr<ClipboardCaptureService>, std::string> start_clipboard_capture(
      ClipboardListener listener, std::shared_ptr<ClipboardCaptureContext> context, uint32_t first_sequence);
  ClipboardCaptureService(ClipboardListener listener, std::shared_ptr<ClipboardCaptureContext> context);

  std::optional<ClipboardListener> listener_;
  std::shared_ptr<ClipboardCaptureContext> context_;
  std::shared_ptr<CaptureQueue> queue_;
  std::atomic<bool> stop_{false};
  std::optional<ClipboardSequenceReceiver::Wake> wake_capture_;
  std::thread capture_thread_;
  std::thread store_thread_;
};

// Takes the listener's sequence receiver and starts both threads, the capture thread at `first_sequence` (the
// change the clipboard held when the listener started).
[[nodiscard]] std::expected<std::unique_ptr<ClipboardCaptureService>, std::string> start_clipboard_capture(
    ClipboardListener listener, std::shared_ptr<ClipboardCaptureContext> context, uint32_t first_sequence);

}  // namespace rararodar
