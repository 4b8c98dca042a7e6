/*
 * Each logged index counts in the list as it stood when that change was made, so the log holds
 * only in order: undo walks it backwards to restore the list, and changes() walks it forwards to
 * find each inserted item.
 */
#include "store/history_item_edits.h"

namespace rararodar {

void HistoryItemEdits::insert(size_t index, HistoryItem item) {
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
  edits_.push_back({index, std::nullopt});
}

const HistoryItem& HistoryItemEdits::erase(size_t index) {
  auto position = items_.begin() + static_cast<std::ptrdiff_t>(index);
  edits_.push_back({index, std::move(*position)});
  items_.erase(position);
  // The reference points into the log, whose storage the next insert or erase may reallocate: copy
  // the item before then.
  return *edits_.back().erased;
}

void HistoryItemEdits::undo() {
  for (auto edit = edits_.rbegin(); edit != edits_.rend(); ++edit) {
    auto position = items_.begin() + static_cast<std::ptrdiff_t>(edit->index);
    if (edit->erased) {
      items_.insert(position, std::move(*edit->erased));
    } else {
      items_.erase(position);
    }
  }
  edits_.clear();
}

std::vector<HistoryItemEdits::Change> HistoryItemEdits::changes() const {
  std::vector<Change> changes;
  changes.reserve(edits_.size());
  for (size_t made = 0; made < edits_.size(); ++made) {
    const Edit& edit = edits_[made];
    if (edit.erased) {
      changes.push_back({edit.index, &*edit.erased, nullptr});
      continue;
    }
    // An inserted item is where the later changes moved it, or in the log of the change that erased it.
    size_t position = edit.index;
    const HistoryItem* item = nullptr;
    for (size_t later = made + 1; later < edits_.size() && item == nullptr; ++later) {
      const Edit& next = edits_[later];
      if (!next.erased) {
        // An insert at the item's own index also pushes it down. Inserted at 2, an item moves to 3
        // after an insert at 2, back to 2 after an erase at 0, and an erase at 2 then takes it.
        if (next.index <= position) ++position;
      } else if (next.index == position) {
        item = &*next.erased;
      } else if (next.index < position) {
        --position;
      }
    }
    changes.push_back({edit.index, nullptr, item != nullptr ? item : &items_[position]});
  }
  return changes;
}

}  // namespace rararodar
