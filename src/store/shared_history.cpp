#include "store/shared_history.h"

#include "store/history_journal.h"

#include <algorithm>
#include <iterator>
#include <malloc.h>
#include <thread>
#include <utility>

namespace rararodar {

SharedHistory::SharedHistory(HistoryFullStore store, uint64_t max_items)
    : state_("history state", std::move(store)),
      max_items_(std::max<uint64_t>(max_items, 1)),
      folder_([this](std::stop_token stop) { fold_when_quiet(std::move(stop)); }) {
  // A journal replayed at opening goes into history.json as soon as the history is left alone.
  bool pending = false;
  bool compact = false;
  if (auto guard = state_.try_lock_tolerant(); guard && (*guard)->has_value()) {
    (**guard)->max_items = max_items_.load();
    pending = history_journal_pending(**(*guard));
    compact = (**guard)->texts_to_compact;
  }
  if (compact) texts_to_compact();
  if (pending) journal_changed(false);
}

SharedHistory::~SharedHistory() {
  folder_.request_stop();
  folder_.join();
  // The program ends: no one is left to be told.
  fold_journal(false, true);
}

void SharedHistory::journal_changed(bool large) {
  {
    std::lock_guard lock(fold_mutex_);
    last_journaled_ = std::chrono::steady_clock::now();
    journal_large_ = large;
  }
  fold_wake_.notify_all();
}

void SharedHistory::texts_to_compact() {
  {
    std::lock_guard lock(fold_mutex_);
    compaction_due_ = true;
  }
  fold_wake_.notify_all();
}

void SharedHistory::compact_texts(const std::stop_token& stop) {
  bool more = true;
  while (more && !stop.stop_requested()) {
    // An operation waiting for the lock goes first, as for a rewrite's parts.
    while (operations_waiting_.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto guard = state_.try_lock_tolerant();
    if (!guard || !guard->operator*().has_value()) return;
    more = compact_store_texts(**(*guard), kCompactedItemsPerLock);
  }
  // The texts they replaced, given back at once: a large history's are tens of MB.
  malloc_trim(0);
}

void SharedHistory::fold_when_quiet(std::stop_token stop) {
  std::unique_lock lock(fold_mutex_);
  while (!stop.stop_requested()) {
    if (!fold_wake_.wait(lock, stop, [this] { return last_journaled_.has_value() || compaction_due_; })) break;
    if (std::exchange(compaction_due_, false)) {
      lock.unlock();
      compact_texts(stop);
      lock.lock();
      continue;
    }
    // Each change moves the write on.
    auto due_time = [this] {
      return *last_journaled_ + (journal_large_ ? kLargeJournalQuietInterval : kJournalQuietInterval);
    };
    while (!stop.stop_requested()) {
      const auto due = due_time();
      if (std::chrono::steady_clock::now() >= due) break;
      fold_wake_.wait_until(lock, stop, due, [&] { return due_time() != due; });
    }
    if (stop.stop_requested()) break;
    last_journaled_.reset();
    lock.unlock();
    // A failed write is tried again after the next change, not in a loop.
    fold_journal(true, false);
    lock.lock();
  }
}

std::optional<std::vector<HistoryStoreEvent>> SharedHistory::with_store_events(
    const std::function<void(HistoryFullStore&)>& step) {
  auto guard = state_.try_lock_tolerant();
  if (!guard || !guard->operator*().has_value()) return std::nullopt;
  auto& store = **(*guard);
  step(store);
  return std::exchange(store.events, {});
}

std::optional<HistoryJournalRewrite> SharedHistory::take_rewrite_items() {
  for (int attempt = 0; attempt < kRewriteItemAttempts; ++attempt) {
    std::optional<HistoryJournalRewrite> rewrite;
    bool taking = true;
    while (taking && (!rewrite || !rewrite->items_taken())) {
      // An operation waiting for the lock goes first: the mutex would let this loop take it again at once.
      while (operations_waiting_.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      auto guard = state_.try_lock_tolerant();
      if (!guard || !guard->operator*().has_value()) return std::nullopt;
      const auto& store = **(*guard);
      if (!rewrite) {
        auto begun = begin_journal_rewrite(store);
        if (!begun) return std::nullopt;
        rewrite.emplace(std::move(*begun));
      }
      taking = take_journal_rewrite_items(store, *rewrite, kRewriteItemsPerLock);
    }
    if (taking) return rewrite;
  }
  return std::nullopt;
}

void SharedHistory::fold_journal(bool report, bool whole) {
  std::vector<HistoryStoreEvent> events;
  auto take = [&events](std::optional<std::vector<HistoryStoreEvent>> met) {
    if (!met) return false;
    std::ranges::move(*met, std::back_inserter(events));
    return true;
  };
  // The document is written outside the lock: a copy made meanwhile goes to the journal without waiting. At the
  // end, what was journaled meanwhile is written too, by another such rewrite.
  bool rewritten = false;
  bool pending = true;
  for (int pass = 0; pass < (whole ? kWholeFoldPasses : 1) && pending; ++pass) {
    std::optional<HistoryJournalRewrite> rewrite = take_rewrite_items();
    rewritten = rewrite && write_journal_rewrite(*rewrite);
    if (rewritten) {
      take(with_store_events([&](HistoryFullStore& store) {
        rewritten = finish_journal_rewrite(store, *rewrite).has_value();
        pending = history_journal_pending(store);
      }));
    }
    // Let go outside the lock.
    rewrite.reset();
    if (!rewritten) break;
  }
  // What such a rewrite cannot do (a document changed elsewhere to take in, a failed write), or at the end cannot
  // catch up with, is written with the lock held throughout.
  if (!rewritten || (whole && pending)) {
    take(with_store_events([](HistoryFullStore& store) { (void)fold_history_journal(store); }));
  }
  if (!report) return;
  std::function<void(HistoryStoreEvent)> sink;
  {
    std::lock_guard lock(fold_mutex_);
    sink = event_sink_;
  }
  if (!sink) return;
  for (auto& event : events) sink(std::move(event));
}

namespace {

// What the journal holds, as far as telling a change from none goes.
std::optional<std::pair<size_t, size_t>> journal_mark(const HistoryFullStore& store) {
  if (!store.journal) return std::nullopt;
  return std::make_pair(store.journal->bytes, store.journal->records);
}

}  // namespace

template <typename Operation>
auto with_open_store(SharedHistory& history, Operation operation)
    -> decltype(operation(std::declval<HistoryFullStore&>(), uint64_t{})) {
  std::vector<HistoryStoreEvent> events;
  bool journal_pending = false;
  bool journal_large = false;
  bool texts_to_compact = false;
  auto result = [&]() -> decltype(operation(std::declval<HistoryFullStore&>(), uint64_t{})) {
    history.operations_waiting_.fetch_add(1);
    auto guard = history.state_.try_lock_tolerant();
    history.operations_waiting_.fetch_sub(1);
    if (!guard || !guard->operator*().has_value()) return std::unexpected(HistoryFullStoreError::invalid());
    auto& store = **(*guard);
    const auto before = journal_mark(store);
    store.max_items = history.max_items_.load();
    auto outcome = operation(store, store.max_items);
    events = std::exchange(store.events, {});
    // Only a change moves the write on, not a read.
    if (history_journal_pending(store) && journal_mark(store) != before) {
      journal_pending = true;
      journal_large = store.journal->bytes >= SharedHistory::kJournalLargeBytes;
    }
    texts_to_compact = store.texts_to_compact;
    return outcome;
  }();
  if (texts_to_compact) history.texts_to_compact();
  if (journal_pending) history.journal_changed(journal_large);
  if (history.event_sink_) {
    for (auto& event : events) {
      if (event.kind != HistoryStoreEventKind::WritesResumed) history.outcomes_told_.fetch_add(1);
      history.event_sink_(std::move(event));
    }
  }
  return result;
}

uint64_t history_outcomes_told(const SharedHistory& history) { return history.outcomes_told_.load(); }

void set_history_event_sink(SharedHistory& history, std::function<void(HistoryStoreEvent)> sink) {
  // The journal's thread runs from construction on: it reads the sink under the same lock.
  std::lock_guard lock(history.fold_mutex_);
  history.event_sink_ = std::move(sink);
}

std::unique_ptr<SharedHistory> new_shared_history(HistoryFullStore store, uint64_t max_items) {
  return std::make_unique<SharedHistory>(std::move(store), max_items);
}

// Lock-free: the capture road asks before every clipboard read, and must not wait behind an append that holds
// the lock for its file writes. The store is open from construction on, so only poisoning can end readiness.
bool history_is_ready(SharedHistory& history) { return !history.state_.is_poisoned_now(); }

void set_max_history_items(SharedHistory& history, uint64_t max_items) {
  auto guard = history.state_.try_lock_tolerant();
  if (!guard || !(*guard)->has_value()) return;
  history.max_items_.store(std::max<uint64_t>(max_items, 1));
  (**guard)->max_items = history.max_items_.load();
}

void write_history_journal_now(SharedHistory& history) { history.fold_journal(false, true); }

void mark_history_state_poisoned_for_test(SharedHistory& history) { history.state_.mark_poisoned(); }

std::expected<HistoryAppendOutcome, HistoryFullStoreError> append_history_locked(
    SharedHistory& history, std::string_view id, std::string_view timestamp, const ClipboardData& original,
    const ClipboardData* result, std::string_view transformation_name) {
  return with_open_store(history, [&](HistoryFullStore& store, uint64_t max_items) {
    return append_item(store, id, timestamp, original, result, transformation_name, max_items);
  });
}

std::vector<HistoryAppendResult> append_history_items_locked(SharedHistory& history,
                                                             const std::vector<HistoryAppendRequest>& requests) {
  auto results = with_open_store(history, [&](HistoryFullStore& store, uint64_t max_items) {
    return std::expected<std::vector<HistoryAppendResult>, HistoryFullStoreError>(
        append_items(store, requests, max_items));
  });
  if (results) return std::move(*results);
  return std::vector<HistoryAppendResult>(requests.size(), std::unexpected(results.error()));
}

std::expected<HistoryChangeResult, HistoryFullStoreError> pin_history_item_locked(SharedHistory& history,
                                                                                  std::string_view id) {
  return with_open_store(history, [&](HistoryFullStore& store, uint64_t) { return toggle_pin(store, id); });
}

std::expected<HistoryChangeResult, HistoryFullStoreError> delete_history_items_locked(SharedHistory& history,
                                                                                      std::string_view id) {
  return with_open_store(history, [&](HistoryFullStore& store, uint64_t) { return delete_item(store, id); });
}

std::expected<HistoryChangeResult, HistoryFullStoreError> clear_unpinned_history_locked(SharedHistory& history) {
  return with_open_store(history, [](HistoryFullStore& store, uint64_t) { return clear_unpinned(store); });
}

std::expected<HistoryChangeResult, HistoryFullStoreError> undo_history_locked(SharedHistory& history) {
  return with_open_store(history, [](HistoryFullStore& store, uint64_t) { return undo_removal(store); });
}

std::expected<std::vector<HistoryEntry>, HistoryFullStoreError> list_history_entries_locked(SharedHistory& history) {
  return with_open_store(history, [](HistoryFullStore& store, uint64_t) { return list_entries(store); });
}

std::expected<std::optional<ClipboardData>, HistoryFullStoreError> load_history_result_data_locked(
    SharedHistory& history, std::string_view id) {
  return with_open_store(history, [&](HistoryFullStore& store, uint64_t) {
    return read_item_clipboard_data(store, id, "ResultClipboardData");
  });
}

std::expected<HistoryChangeSet, HistoryFullStoreError> history_change_set_locked(SharedHistory& history,
                                                                             std::span<const HistoryEntry> listed) {
  return with_open_store(history, [&](HistoryFullStore& store,
                                      uint64_t) -> std::expected<HistoryChangeSet, HistoryFullStoreError> {
    auto change = history_change_set(listed, store.items);
    if (!change) return std::unexpected(HistoryFullStoreError::invalid());
    return std::move(*change);
  });
}

std::expected<HistoryChangeSet, HistoryFullStoreError> undo_change_set_locked(SharedHistory& history) {
  return with_open_store(history, [](HistoryFullStore& store,
                                     uint64_t) -> std::expected<HistoryChangeSet, HistoryFullStoreError> {
    if (!store.undo_items) return HistoryChangeSet{};
    auto change = restored_change_set(store.items, *store.undo_items);
    if (!change) return std::unexpected(HistoryFullStoreError::invalid());
    return std::move(*change);
  });
}

std::expected<std::optional<std::string>, HistoryFullStoreError> load_history_detail_text_locked(SharedHistory& history,
                                                                                               std::string_view id) {
  return with_open_store(history, [&](HistoryFullStore& store, uint64_t)
                                      -> std::expected<std::optional<std::string>, HistoryFullStoreError> {
    return history_item_detail_text(store.items, id);
  });
}

std::expected<std::optional<ClipboardData>, HistoryFullStoreError> load_history_original_data_locked(
    SharedHistory& history, std::string_view id) {
  return with_open_store(history, [&](HistoryFullStore& store, uint64_t) {
    return read_item_clipboard_data(store, id, "OriginalClipboardData");
  });
}

}  // namespace rararodar
