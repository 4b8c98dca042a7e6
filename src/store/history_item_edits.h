#pragma once

#include "store/history_item.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace rararodar {

// Changes made in place to a list of items, each remembered so that all can be undone: a change that cannot
// be written leaves the store's items as they were without a copy of every item (tens of MB in a large
// history). What is not kept is undone when the log goes out of scope.
class HistoryItemEdits {
 public:
  explicit HistoryItemEdits(std::vector<HistoryItem>& items) : items_(items) {}
  ~HistoryItemEdits() { undo(); }
  HistoryItemEdits(const HistoryItemEdits&) = delete;
  HistoryItemEdits& operator=(const HistoryItemEdits&) = delete;

  const std::vector<HistoryItem>& items() const { return items_; }
  void insert(size_t index, HistoryItem item);
  // The removed item stays in the log until it is kept or undone.
  const HistoryItem& erase(size_t index);
  // The changes stay; the removed items are let go.
  void keep() { edits_.clear(); }
  // The list as it was before the changes.
  void undo();

  // One change in the order made: an insert at `index` of `inserted`, or an erase at `index` of `erased`.
  struct Change {
    size_t index;
    const HistoryItem* erased;    // null for an insert
    const HistoryItem* inserted;  // null for an erase
  };
  // The changes made, each with its item, valid until the list or the log changes again.
  std::vector<Change> changes() const;

 private:
  struct Edit {
    size_t index;
    std::optional<HistoryItem> erased;  // none: an item was inserted at `index`
  };
  std::vector<HistoryItem>& items_;
  std::vector<Edit> edits_;
};

}  // namespace rararodar
