#pragma once

// What an undo will bring back, told on the UI thread before the undo runs: the store undoes the last delete or
// clear, which the page asked for itself, so the rows that removal took can come back on the key while the
// store's own undo still waits behind a long write. Told only while no other list change was asked after that
// removal; the undo's own step then puts right whatever the store did otherwise.

#include "store/history_change_set.h"
#include "store/history_document.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace rararodar {

class HistoryUndoForecast {
 public:
  // A list change other than an undo was asked for; gives its number.
  std::uint64_t asked();
  // The change numbered `change` took entries from the list (its step, taken before its write); `restoring` is the
  // step that brings them back where they were.
  void removed(std::uint64_t change, HistoryChangeSet restoring);
  // The change numbered `change` failed or changed nothing: the store keeps the undo it had, unknown here.
  void failed(std::uint64_t change);
  // An undo was asked for: the step that brings back the entries it will, or none when that cannot be told.
  std::optional<HistoryChangeSet> undo_asked();

 private:
  std::uint64_t last_asked_ = 0;
  std::optional<std::uint64_t> removal_;  // the change `restoring_` tells of
  HistoryChangeSet restoring_;
};

// The step from the list shown with `shown` put in ahead of a change (each replacing the entry of its id) to the
// list the change's own step `taken` makes of `listed`; empty when the forecast was right.
HistoryChangeSet forecast_correction(std::span<const HistoryEntry> listed, std::span<const HistoryEntry> shown,
                                     const HistoryChangeSet& taken);

}  // namespace rararodar
