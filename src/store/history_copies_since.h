#pragma once

// The copies a safety copy (history.json.bak) holds beyond an older history.json put in place while nothing tells
// which write that history.json is (its record lost, cut short, older or another folder's). The .bak is only ever
// written by the store, so the rows it holds that the history lacks and that are newer than every row the history
// holds are the store's copies since: they are taken in. A row another program's file dropped is older than one it
// kept (a sync peer keeps its newest rows), and stays out.

#include "store/history_item.h"
#include "store/history_removed_ids.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace rararodar {

// The rows of `backup` that `items` lack and that `removed` does not name, newer than the history: placed in
// `backup` before every row `items` hold, as a copy goes first, and not older than a row of `items` that `backup`
// lacks and `removed` does not name (another program's later copy there); or placed after one and later than every row of `items` (a row
// copied again). Of the rows `backup` holds, its own order tells which came first, whatever their Timestamps say
// (a history restored from a clock ahead). `since_rows` (lowercase Ids) are rows of `items` the store itself added
// since history.json was written (the journal's): they say nothing of when history.json was, and raise no bar.
// In the order of `backup`. None when `backup` shares no row with `items` (it is then another history's, or `items`
// are none).
[[nodiscard]] std::vector<HistoryItem> backup_rows_newer_than(const std::vector<HistoryItem>& items,
                                                              std::vector<HistoryItem> backup,
                                                              const RemovedItemIds& removed,
                                                              const std::unordered_set<std::string>& since_rows = {});

}  // namespace rararodar
