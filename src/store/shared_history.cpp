#include "store/shared_history.h"

#include <algorithm>
#include <utility>

namespace rararodar {

SharedHistory::SharedHistory(HistoryFullStore store, uint64_t max_items)
    : state_("history state", std::move(store)), max_items_(std::max<uint64_t>(max_items, 1)) {}

template <typename Operation>
auto with_open_store(SharedHistory& history, Operation operation)
    -> decltype(operation(std::declval<HistoryFullStore&>(), uint64_t{})) {
  std::vector<HistoryStoreEvent> events;
  auto result = [&]() -> decltype(operation(std::declval<HistoryFullStore&>(), uint64_t{})) {
    auto guard = history.state_.try_lock_tolerant();
    if (!guard || !guard->operator*().has_value()) return std::unexpected(HistoryFullStoreError::invalid());
    auto& store = **(*guard);
    auto outcome = operation(store, history.max_items_.load());
    events = std::exchange(store.events, {});
    return outcome;
  }();
  if (history.event_sink_) {
    for (auto& event : events) history.event_sink_(std::move(event));
  }
  return result;
}

void set_history_event_sink(SharedHistory& history, std::function<void(HistoryStoreEvent)> sink) {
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
}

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

std::expected<std::optional<ClipboardData>, HistoryFullStoreError> load_history_original_data_locked(
    SharedHistory& history, std::string_view id) {
  return with_open_store(history, [&](HistoryFullStore& store, uint64_t) {
    return read_item_clipboard_data(store, id, "OriginalClipboardData");
  });
}

}  // namespace rararodar
