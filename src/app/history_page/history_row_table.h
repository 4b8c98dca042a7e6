#pragma once

// The history list's rows for one state of the history, built and ordered once so that a search keystroke
// only filters them and writes the shown rows over the list model's own storage.

#include "store/history_change_set.h"
#include "store/history_document.h"
#include "ui/row_records.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

class HistoryRowTable {
 public:
  // Rebuilds the rows unless they still show `entries` field for field (then nothing is done).
  void update(const std::vector<HistoryEntry>& entries);
  // Takes one step of the history: removed and changed rows go, new and changed rows are built and placed in
  // display order (before the rows they tie with, as a copy the store puts first); the other rows stay as they are.
  // A new row whose item is already listed takes the place of that row.
  void apply(const HistoryChangeSet& change);

  // The display positions of the rows whose entry matches the search, in display order (pinned first,
  // newest first). A search that extends the one before over the same rows looks only at its matches.
  const std::vector<std::uint32_t>& matching(std::string_view search_text);
  // The positions the call to matching before the last one gave, unless the rows were rebuilt since.
  const std::vector<std::uint32_t>* previous_matches() const { return previous_valid_ ? &previous_ : nullptr; }

  std::size_t size() const { return rows_.size(); }
  const HistoryRowData& row(std::uint32_t position) const { return rows_[position]; }
  // The row at `position` as the list shows it at `list_index`.
  const HistoryRowData& placed(std::uint32_t position, std::int32_t list_index) {
    rows_[position].index = list_index;
    return rows_[position];
  }

 private:
  std::vector<HistoryRowData> rows_;              // in display order
  std::vector<std::uint32_t> position_of_entry_;  // store order to display position; empty after a step
  std::string needle_;                            // of the last search over these rows
  std::vector<std::uint32_t> matches_;
  bool matches_valid_ = false;
  std::vector<std::uint32_t> previous_;
  bool previous_valid_ = false;
};

}  // namespace rararodar
