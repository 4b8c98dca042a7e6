#pragma once

#include "clipboard/clipboard_data.h"
#include "common/named_mutex.h"
#include "store/history_change_set.h"
#include "store/history_full_store.h"
#include "store/history_full_store_operations.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string_view>
#include <thread>
#include <vector>

namespace rararodar {

// The history full store shared by every thread that touches the history: each operation holds the
// history state lock for its whole duration, file I/O included. A poisoned lock or a store that is not
// open makes every operation fail with Invalid; the program goes on.
// Changes the store recorded in its journal are written into history.json on a thread of its own once no
// change has come for a while (sooner once the journal has grown large), and when the history is let go. That
// write holds the lock only to take the items and to put the new document in place: a copy made while the
// document is written goes to the journal, and waits for no more than those two steps. The same thread compacts the
// long texts of items read from a file (compact_store_texts), a few items under the lock at a time.
class SharedHistory {
 public:
  SharedHistory(HistoryFullStore store, uint64_t max_items);
  SharedHistory(const SharedHistory&) = delete;
  SharedHistory& operator=(const SharedHistory&) = delete;
  ~SharedHistory();

  // How long no change may come before the journal's changes are written into history.json; copies come in
  // bursts, and a write in the middle of one would keep its next copy waiting.
  static constexpr std::chrono::milliseconds kJournalQuietInterval{5'000};
  // A journal this large waits only this long.
  static constexpr size_t kJournalLargeBytes = size_t{4} << 20;
  static constexpr std::chrono::milliseconds kLargeJournalQuietInterval{1'000};
  // The items whose texts are compacted under the lock at a time: about 5 ms of deflating for texts of 30 KB.
  static constexpr size_t kCompactedItemsPerLock = 16;

 private:
  // After an operation: the journal's changes are due to be written into history.json.
  void journal_changed(bool large);
  void fold_when_quiet(std::stop_token stop);
  // `whole`: what was journaled while the document was written goes in too.
  void fold_journal(bool report, bool whole);
  static constexpr int kWholeFoldPasses = 3;
  // The items a rewrite writes are taken this many at a time, each part under the lock, and taken again when
  // a change came between two parts (after that many tries the rewrite is done under the lock throughout).
  std::optional<HistoryJournalRewrite> take_rewrite_items();
  static constexpr size_t kRewriteItemsPerLock = 250;
  static constexpr int kRewriteItemAttempts = 3;
  void texts_to_compact();
  void compact_texts(const std::stop_token& stop);
  // `step` with the store under the lock, and what it met; none when the store is not open.
  std::optional<std::vector<HistoryStoreEvent>> with_store_events(const std::function<void(HistoryFullStore&)>& step);

  friend bool history_is_ready(SharedHistory& history);
  friend void set_max_history_items(SharedHistory& history, uint64_t max_items);
  template <typename Operation>
  friend auto with_open_store(SharedHistory& history, Operation operation)
      -> decltype(operation(std::declval<HistoryFullStore&>(), uint64_t{}));
  friend void mark_history_state_poisoned_for_test(SharedHistory& history);
  friend void set_history_event_sink(SharedHistory& history, std::function<void(HistoryStoreEvent)> sink);
  friend void write_history_journal_now(SharedHistory& history);
  friend uint64_t history_outcomes_told(const SharedHistory& history);

  NamedMutex<std::optional<HistoryFullStore>> state_;
  std::atomic<uint64_t> max_items_;
  std::atomic<int> operations_waiting_ = 0;  // for the lock, in with_open_store
  std::function<void(HistoryStoreEvent)> event_sink_;
  std::atomic<uint64_t> outcomes_told_ = 0;
  std::mutex fold_mutex_;
  std::condition_variable_any fold_wake_;
  std::optional<std::chrono::steady_clock::time_point> last_journaled_;  // under fold_mutex_
  bool journal_large_ = false;                                           // under fold_mutex_
  bool compaction_due_ = false;                                          // under fold_mutex_
  std::jthread folder_;  // last: it starts once the rest is there
};

// Created once at start-up with the opened store and the MaxHistoryItems setting (0 counts as 1).
std::unique_ptr<SharedHistory> new_shared_history(HistoryFullStore store, uint64_t max_items);

bool history_is_ready(SharedHistory& history);
// Gets what the store reports on its own (changed files taken in, refused links), after the operation that
// met it, outside the lock, on that operation's thread. Set before any other call.
void set_history_event_sink(SharedHistory& history, std::function<void(HistoryStoreEvent)> sink);
// How many events the sink was given that tell what became of their operation (every kind but WritesResumed):
// an operation's caller that sees it grow leaves the status line to the sink's message.
uint64_t history_outcomes_told(const SharedHistory& history);
// 0 counts as 1.
void set_max_history_items(SharedHistory& history, uint64_t max_items);
// Writes the changes the journal holds into history.json now, as the program ends: others may still hold the
// history, so it need not be let go then. What the write meets is not reported.
void write_history_journal_now(SharedHistory& history);

[[nodiscard]] std::expected<HistoryAppendOutcome, HistoryFullStoreError> append_history_locked(
    SharedHistory& history, std::string_view id, std::string_view timestamp, const ClipboardData& original,
    const ClipboardData* result, std::string_view transformation_name);
// Several appends with one document write (see append_items); one result for each.
[[nodiscard]] std::vector<HistoryAppendResult> append_history_items_locked(
    SharedHistory& history, const std::vector<HistoryAppendRequest>& requests);
[[nodiscard]] std::expected<HistoryChangeResult, HistoryFullStoreError> pin_history_item_locked(SharedHistory& history,
                                                                                  std::string_view id);
[[nodiscard]] std::expected<HistoryChangeResult, HistoryFullStoreError> delete_history_items_locked(SharedHistory& history,
                                                                                      std::string_view id);
[[nodiscard]] std::expected<HistoryChangeResult, HistoryFullStoreError> clear_unpinned_history_locked(SharedHistory& history);
[[nodiscard]] std::expected<HistoryChangeResult, HistoryFullStoreError> undo_history_locked(SharedHistory& history);
[[nodiscard]] std::expected<std::vector<HistoryEntry>, HistoryFullStoreError> list_history_entries_locked(SharedHistory& history);
[[nodiscard]] std::expected<std::optional<ClipboardData>, HistoryFullStoreError> load_history_result_data_locked(
    SharedHistory& history, std::string_view id);
// The tooltip's detail text of the item with this id (history_item_detail_text); none when no item has it.
[[nodiscard]] std::expected<std::optional<std::string>, HistoryFullStoreError> load_history_detail_text_locked(
    SharedHistory& history, std::string_view id);
[[nodiscard]] std::expected<std::optional<ClipboardData>, HistoryFullStoreError> load_history_original_data_locked(
    SharedHistory& history, std::string_view id);

// The step from `listed` to the items the store holds now (history_change_set).
[[nodiscard]] std::expected<HistoryChangeSet, HistoryFullStoreError> history_change_set_locked(
    SharedHistory& history, std::span<const HistoryEntry> listed);
// The step an undo would take now: the undo copy's items the store lacks; empty without an undo copy.
[[nodiscard]] std::expected<HistoryChangeSet, HistoryFullStoreError> undo_change_set_locked(SharedHistory& history);

// Tests check the poisoned-lock behaviour through this.
void mark_history_state_poisoned_for_test(SharedHistory& history);

}  // namespace rararodar
