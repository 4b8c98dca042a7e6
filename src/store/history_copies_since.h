#pragma once

// The copies a safety copy (history.json.bak) holds beyond an older history.json put in place while nothing tells
// which write that history.json is (its record lost, cut short, older or another folder's). The .bak is only ever
// written by the store, so the rows it holds that the history lacks and that are newer than every row the history
// holds are the store's copies since: they are taken in. A row another program's file dropped is older than one it
// kept (a sync peer keeps its newest rows), and stays out.

#include "store/history_item.h"
#include "store/history_removed_ids.h"

#include <vector>

namespace rararodar {

// The rows of `backup` that `items` lack, that `removed` does not name, and that are newer than every row of
// `items`: a later Timestamp, or the same one (or one not comparable) and a place in `backup` before every row
// `items` hold, as a copy goes first. In the order of `backup`. None when `backup` shares no row with `items`
// (it is then another history's, or `items` are none).
[[nodiscard]] std::vector<HistoryItem> backup_rows_newer_than(const std::vector<HistoryItem>& items,
                                                              std::vector<HistoryItem> backup,
                                                              const RemovedItemIds& removed);

}  // namespace rararodar
