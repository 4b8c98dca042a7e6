#pragma once

#include "clipboard/clipboard_data.h"
#include "store/history_document.h"
#include "store/history_full_store.h"
#include "store/history_full_store_error.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rararodar {

struct HistoryChangeResult {
  uint64_t count = 0;
  bool changed = false;
  bool maintenance_failed = false;

  friend bool operator==(const HistoryChangeResult&, const HistoryChangeResult&) = default;
};

enum class HistoryAppendOutcome : uint8_t {
  Appended = 0,
  AppendedMaintenanceFailed = 1,
  Refreshed = 2,  // an equal captured item was moved to the front
  RefreshedMaintenanceFailed = 3,
};

// Appends a capture or a transformation result. An equal earlier capture (same content hash) is moved to
// the front instead. Trims the oldest unpinned items to the maximum (at most 10,000) and to the document
// size limit; a new item that the trimming would drop at once is not saved (ItemNotKept).
[[nodiscard]] std::expected<HistoryAppendOutcome, HistoryFullStoreError> append_item(
    HistoryFullStore& store, std::string_view id, std::string_view timestamp, const ClipboardData& original,
    const ClipboardData* result, std::string_view transformation_name, uint64_t max_items);

// One item of append_items.
struct HistoryAppendRequest {
  std::string_view id;
  std::string_view timestamp;
  const ClipboardData* original = nullptr;
  const ClipboardData* result = nullptr;
  std::string_view transformation_name;
};
using HistoryAppendResult = std::expected<HistoryAppendOutcome, HistoryFullStoreError>;

// Several appends, oldest first, with one document write: each item ends as append_item would leave it after
// the ones before it, and gets its own outcome. A write failure fails every item that needed it.
[[nodiscard]] std::vector<HistoryAppendResult> append_items(HistoryFullStore& store,
                                                            const std::vector<HistoryAppendRequest>& requests,
                                                            uint64_t max_items);

[[nodiscard]] std::expected<HistoryChangeResult, HistoryFullStoreError> toggle_pin(HistoryFullStore& store, std::string_view id);
[[nodiscard]] std::expected<HistoryChangeResult, HistoryFullStoreError> delete_item(HistoryFullStore& store, std::string_view id);
[[nodiscard]] std::expected<HistoryChangeResult, HistoryFullStoreError> clear_unpinned(HistoryFullStore& store);

// Brings the items removed by the last delete or clear back into the current list, each at its old place
// among the items it stood with; items added or changed since stay as they are.
[[nodiscard]] std::expected<HistoryChangeResult, HistoryFullStoreError> undo_removal(HistoryFullStore& store);

// `key` is "OriginalClipboardData" or "ResultClipboardData".
[[nodiscard]] std::expected<std::optional<ClipboardData>, HistoryFullStoreError> read_item_clipboard_data(
    const HistoryFullStore& store, std::string_view id, std::string_view key);

[[nodiscard]] std::expected<std::vector<HistoryEntry>, HistoryFullStoreError> list_entries(const HistoryFullStore& store);

// For the thumbnail worker, without the lock: reads the files only, and refuses (Conflict) an image read
// while history.json changed.
[[nodiscard]] std::expected<std::optional<Bgra8Image>, HistoryFullStoreError> read_history_item_image(
    const std::filesystem::path& history_path, std::string_view id);

// The items of `snapshot` whose Id (ignoring ASCII case) is not in `current`, put into it: each goes before the
// first item that followed it in the snapshot and is in `current`, those without such a follower to the end.
// Also gives how many were put in.
std::pair<std::vector<HistoryItem>, uint64_t> merge_missing_items(const std::vector<HistoryItem>& current,
                                                                  const std::vector<HistoryItem>& snapshot);

const HistoryItem* find_item_by_id(const std::vector<HistoryItem>& items, std::string_view id);
std::optional<size_t> find_item_by_content_hash(const std::vector<HistoryItem>& items, std::string_view hash);

}  // namespace rararodar
