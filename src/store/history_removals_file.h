#pragma once

// The store's removals kept beside history.json ("history.json.removed"), so that an older copy of history.json
// written back after a restart brings no removed item back. It holds digests of the Ids (history_removed_ids.h),
// oldest first, as a JSON list of 16 hexadecimal digits each, after the count of the file's writes (a number, which
// each start moves on to at least the clock's microseconds; files written before it was kept have none, and a reader
// that knows none skips it) and the count from which it has kept every removal (the first write after a start found
// no whole file; files written before it was kept have none).

#include "store/history_full_store_error.h"
#include "store/history_removed_ids.h"

#include <expected>
#include <filesystem>

namespace rararodar {

// Adds the kept removals to `ids`, oldest first. A missing file adds none; a damaged one adds the keys it still holds
// whole (an element of another kind, a cut end cost only themselves), and the next save replaces it. A link, or a
// failed read, is an error.
[[nodiscard]] std::expected<void, HistoryFullStoreError> read_history_removals(const std::filesystem::path& path,
                                                                              const std::filesystem::path& data_folder,
                                                                              RemovedItemIds& ids);

// Replaces the file with `ids` through the atomic writer; on success `ids` counts as saved.
[[nodiscard]] std::expected<void, HistoryFullStoreError> write_history_removals(const std::filesystem::path& path,
                                                                               const std::filesystem::path& data_folder,
                                                                               RemovedItemIds& ids);

}  // namespace rararodar
