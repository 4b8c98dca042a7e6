#pragma once

#include "store/history_full_store_error.h"

#include <expected>
#include <filesystem>
#include <optional>

namespace rararodar {

// The safety copy of history.json made without copying its bytes: the old .bak is kept under a temporary
// name by a second link, then history.json itself is linked under a temporary name and renamed over the
// .bak. Both names hold a whole document at every moment; a kill leaves at most a temporary name, which
// opening sweeps. Fails where the file system cannot link, and for a history.json that is not a private (0600)
// regular file: the caller then copies the bytes into a fresh private file.
struct SwappedBackup {
  std::filesystem::path backup;
  std::optional<std::filesystem::path> aside;  // the old .bak under its temporary name; none when there was none
};

[[nodiscard]] std::expected<SwappedBackup, HistoryFullStoreError> link_document_as_backup(
    const std::filesystem::path& document, const std::filesystem::path& backup);

// Puts the old .bak back (removes the .bak when there was none); true when done.
bool put_old_backup_back(const SwappedBackup& swapped);

// The write succeeded: the old .bak is let go.
void drop_old_backup(const SwappedBackup& swapped);

}  // namespace rararodar
