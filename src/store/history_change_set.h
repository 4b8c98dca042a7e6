#pragma once

// One step of the history's list of entries, by item: the entries it drops, the ones it takes in and the ones
// whose fields changed (a pin toggled, an equal copy moved to the top). The history page's list follows the
// history by these steps, so that a delete or a copy changes a few rows instead of listing every item again.

#include "store/history_document.h"

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

// Where an entry that comes back goes: its position in the store once the step is taken, and in the page's order
// (pinned first, newest first) before `before_tied`, the next entry in the store that lists alike (the same pin
// and time; empty: after every such entry). Entries that list alike keep their store order on the page.
struct HistoryEntryPlace {
  std::size_t position = 0;
  std::string before_tied;

  bool operator==(const HistoryEntryPlace&) const = default;
};

struct HistoryChangeSet {
  std::vector<std::string> removed;    // ids of the entries gone
  std::vector<HistoryEntry> inserted;  // entries new to the list, in store order
  std::vector<HistoryEntry> changed;   // entries whose fields changed, by id
  // One per inserted entry when they come back where they were (an undo); none: they come first, as a new copy.
  std::vector<HistoryEntryPlace> places = {};

  bool empty() const { return removed.empty() && inserted.empty() && changed.empty(); }
};

bool same_history_entry(const HistoryEntry& left, const HistoryEntry& right);

// The step from `listed` to the store's `items`. An item whose Id, Timestamp, TransformationName, IsPinned and
// content digest an entry already shows is taken as shown without being read again; the others (an item another
// program changed in any field among them) are read as list_history_items_strict reads them. Fails when one of
// them cannot be read.
[[nodiscard]] std::expected<HistoryChangeSet, HistoryStoreError> history_change_set(
    std::span<const HistoryEntry> listed, std::span<const HistoryItem> items);

// The step from `listed` to `entries`, compared field by field.
HistoryChangeSet history_change_set(std::span<const HistoryEntry> listed, std::span<const HistoryEntry> entries);

// The step a delete of the item `id` (ASCII letters in any case) takes; empty when no entry has it.
HistoryChangeSet removal_change_set(std::span<const HistoryEntry> listed, std::string_view id);
// The step a clear takes: every unpinned entry goes.
HistoryChangeSet unpinned_removal_change_set(std::span<const HistoryEntry> listed);
// The step an undo takes: the items of the undo copy whose Id (ASCII letters in any case) `items` lacks come back,
// each where the undo puts it (before the item that follows it in the undo copy and is still there).
[[nodiscard]] std::expected<HistoryChangeSet, HistoryStoreError> restored_change_set(
    std::span<const HistoryItem> items, std::span<const HistoryItem> undo_items);
// The step that brings back what `removal` takes from `listed` (in store order), each entry where it was.
HistoryChangeSet restoring_change_set(std::span<const HistoryEntry> listed, const HistoryChangeSet& removal);

// `listed` after the step: removed and changed entries go, then the changed ones come first, as the store puts an
// equal copy first, and the inserted ones at their places, or first without them, as the store puts a new copy.
void apply_history_change_set(std::vector<HistoryEntry>& listed, const HistoryChangeSet& change);

}  // namespace rararodar
