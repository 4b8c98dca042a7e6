#pragma once

// history.json changed by another program while the store held it: a sync or backup tool, an editor.

#include "store/history_full_store.h"
#include "store/history_full_store_error.h"
#include "store/history_item_edits.h"

#include "store/history_item.h"

#include <expected>
#include <string>
#include <vector>

namespace rararodar {

// Takes in history.json as it is now, read as opening reads it, so that the write of `new_items` (made from the store's
// items) can go on without losing anything. The store then holds the file's bytes, and as its items the file's items
// with the store's own items that the file lacks in their places. Returns `new_items` with the file's items that the
// store never held put in their places, trimmed to the store's item and document limits as an append trims. What the
// store removed (this change, or earlier: `removed_ids`) stays removed when the file still holds it. A row another
// program removed leaves the store's items but is no removal of the store's: `held` (item_ids_of, the store's rows
// before the change) is left with the rows the store still holds. A damaged file is set aside first and counts as none;
// a link or a failed read is an error and changes nothing. Reports what it did as an event.
[[nodiscard]] std::expected<std::vector<HistoryItem>, HistoryFullStoreError> take_in_changed_document(
    HistoryFullStore& store, std::vector<HistoryItem> new_items, std::vector<std::string>& held);

// Notes in `removed_ids` the Ids of `before_ids` (item_ids_of) that `after` lacks.
void note_removed_items(HistoryFullStore& store, const std::vector<std::string>& before_ids,
                        const std::vector<HistoryItem>& after);
// The lowered Ids of the items.
std::vector<std::string> item_ids_of(const std::vector<HistoryItem>& items);

// What a write of `after` changes in the removals `removed`: the rows of `held` (the Ids of the rows the store
// held, item_ids_of) it drops, and the removed rows it holds again.
HistoryRemovalChange removal_change(const RemovedItemIds& removed, const std::vector<std::string>& held,
                                    const std::vector<HistoryItem>& after);
// The same for a change made through `edits`: the items it erased and did not insert again, and those it
// inserted that were removed.
HistoryRemovalChange removal_change(const RemovedItemIds& removed, const HistoryItemEdits& edits);

}  // namespace rararodar
