#pragma once

#include "store/history_document.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

// The plain document store of the capture fallback road: history.json alone, text captures only, no
// assets and no undo copy. Its holder guards it with its own lock. A file changed, created or deleted by
// someone else is never overwritten (ExternalChange).
struct HistoryStore {
  std::filesystem::path path;
  std::vector<HistoryItem> document;
  std::optional<std::string> persisted_bytes;
};

enum class HistoryToggleResult { Toggled, NotFound };
enum class HistoryDeleteResult { Deleted, NotFound };

// True when an earlier capture of the same text was moved to the top. A new item that the trimming would
// drop at once (pinned items fill the history) is not saved: ItemNotKept, nothing written.
[[nodiscard]] std::expected<bool, HistoryStoreError> append_history_item(HistoryStore& store, std::string_view text,
                                                           std::string_view id, std::string_view timestamp,
                                                           uint64_t max_items);
[[nodiscard]] std::expected<HistoryToggleResult, HistoryStoreError> toggle_history_pin(HistoryStore& store, std::string_view id);
[[nodiscard]] std::expected<HistoryDeleteResult, HistoryStoreError> delete_history_item(HistoryStore& store, std::string_view id);
[[nodiscard]] std::expected<uint64_t, HistoryStoreError> clear_unpinned_history(HistoryStore& store);
[[nodiscard]] std::expected<std::vector<HistoryEntry>, HistoryStoreError> list_history_entries(const HistoryStore& store);
[[nodiscard]] std::expected<void, HistoryStoreError> write_history_document(HistoryStore& store,
                                                                            std::vector<HistoryItem> new_document);

}  // namespace rararodar
