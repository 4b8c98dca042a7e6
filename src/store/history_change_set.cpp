/*
 * Works out the step that turns one list of history entries into another, and applies such a step
 * to a list. The comparing functions index the listed entries by id, mark those they meet again
 * and report the unmarked ones as removed. The undo functions also derive each returning entry's
 * place from the order after the step, and apply_history_change_set merges by those places.
 * Several lookups hold views into the arguments, which must outlive them.
 */
#include "store/history_change_set.h"

#include "common/ascii.h"
#include "common/try.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace rararodar {
namespace {

// Whether the entry shows the item as it is: the fields the store changes in a listed item, and the digest of the
// rest, which another program may change.
bool shows_item(const HistoryEntry& entry, const HistoryItem& item) {
  const auto timestamp = item.timestamp();
  const auto name = item.transformation_name();
  return timestamp && name && *timestamp == entry.timestamp() && *name == entry.transformation_name() &&
         item.is_pinned() == entry.is_pinned && item.content_digest() == entry.item_digest;
}

// The reader gives one entry per item or fails, so front() exists here. A failure carries index 0,
// the item's place in this one-item span.
[[nodiscard]] std::expected<HistoryEntry, HistoryStoreError> entry_of(const HistoryItem& item) {
  auto entries = RARARODAR_TRY(list_history_items_strict(std::span<const HistoryItem>(&item, 1)));
  return std::move(entries.front());
}

// The keys view ids held by `listed` and match byte for byte, so an id that returns in other
// letter case counts as one removal and one insertion.
std::unordered_map<std::string_view, std::size_t> positions_by_id(std::span<const HistoryEntry> listed) {
  std::unordered_map<std::string_view, std::size_t> positions;
  positions.reserve(listed.size());
  for (std::size_t i = 0; i < listed.size(); ++i) positions.try_emplace(listed[i].id(), i);
  return positions;
}

// The listed entries no position in `seen` marks, as removed.
void add_unseen(HistoryChangeSet& change, std::span<const HistoryEntry> listed, const std::vector<bool>& seen) {
  for (std::size_t i = 0; i < listed.size(); ++i) {
    if (!seen[i]) change.removed.emplace_back(listed[i].id());
  }
}

// One entry of the store's order after a step, and whether the step brings it back.
struct PlacedItem {
  const HistoryItem* item;
  bool back;
};
// What places_in_order needs of an item or an entry. The views must outlive its walk, since it
// keeps ids in a map.
struct OrderedEntry {
  bool back;
  std::string_view id;
  bool is_pinned;
  std::string_view timestamp;
};

// The places of the entries brought back, in order, among `count` entries in the store's order (`at(i)`): the
// position of each, and the next entry that lists alike.
template <class At>
std::vector<HistoryEntryPlace> places_in_order(std::size_t count, At&& at) {
  // Walks from the end so that next_alike names the nearest later entry for each pin and time.
  // With A, B, C alike and only B coming back, C is recorded first, B gets {1, "C"}, and B then
  // replaces C in the map.
  std::vector<HistoryEntryPlace> places;
  std::unordered_map<std::string, std::string_view> next_alike;  // by pin and time
  for (std::size_t i = count; i-- > 0;) {
    const OrderedEntry entry = at(i);
    std::string key = std::string(entry.is_pinned ? "1" : "0") + std::string(entry.timestamp);
    auto [next, fresh] = next_alike.try_emplace(std::move(key), entry.id);
    // `fresh` means that no later entry shares the key. Otherwise next->second still names the
    // later entry, so it must be read before the next line overwrites it.
    if (entry.back) places.push_back({i, fresh ? std::string() : std::string(next->second)});
    next->second = entry.id;
  }
  // Gathered from last to first; turned round so that places[i] belongs to inserted[i].
  std::ranges::reverse(places);
  return places;
}

}  // namespace

bool same_history_entry(const HistoryEntry& left, const HistoryEntry& right) {
  return left.id() == right.id() && left.transformation_name() == right.transformation_name() &&
         left.description() == right.description() && left.timestamp() == right.timestamp() &&
         left.kind_label() == right.kind_label() &&
         (left.original_text && right.original_text ? *left.original_text == *right.original_text
                                                    : left.original_text == right.original_text) &&
         left.has_text == right.has_text && left.has_html == right.has_html && left.has_image == right.has_image &&
         left.has_file_paths == right.has_file_paths && left.is_pinned == right.is_pinned &&
         left.original_restorable == right.original_restorable && left.result_restorable == right.result_restorable &&
         left.item_digest == right.item_digest;
}

std::expected<HistoryChangeSet, HistoryStoreError> history_change_set(std::span<const HistoryEntry> listed,
                                                                      std::span<const HistoryItem> items) {
  // Listed A, B against items N and A with its pin toggled gives inserted N, changed A and removed
  // B.
  HistoryChangeSet change;
  const auto positions = positions_by_id(listed);
  std::vector<bool> seen(listed.size(), false);
  for (const auto& item : items) {
    const auto id = item.id();
    const auto found = id ? positions.find(*id) : positions.end();
    if (found != positions.end()) {
      seen[found->second] = true;
      if (shows_item(listed[found->second], item)) continue;
    }
    auto entry = RARARODAR_TRY(entry_of(item));
    (found != positions.end() ? change.changed : change.inserted).push_back(std::move(entry));
  }
  add_unseen(change, listed, seen);
  return change;
}

HistoryChangeSet history_change_set(std::span<const HistoryEntry> listed, std::span<const HistoryEntry> entries) {
  HistoryChangeSet change;
  const auto positions = positions_by_id(listed);
  std::vector<bool> seen(listed.size(), false);
  for (const auto& entry : entries) {
    const auto found = positions.find(entry.id());
    if (found == positions.end()) {
      change.inserted.push_back(entry);
      continue;
    }
    seen[found->second] = true;
    if (!same_history_entry(listed[found->second], entry)) change.changed.push_back(entry);
  }
  add_unseen(change, listed, seen);
  return change;
}

HistoryChangeSet removal_change_set(std::span<const HistoryEntry> listed, std::string_view id) {
  HistoryChangeSet change;
  for (const auto& entry : listed) {
    // Takes the entry's own spelling of the id, not the caller's, because apply_history_change_set
    // matches ids exactly.
    if (equals_ignoring_ascii_case(entry.id(), id)) change.removed.emplace_back(entry.id());
  }
  return change;
}

HistoryChangeSet unpinned_removal_change_set(std::span<const HistoryEntry> listed) {
  HistoryChangeSet change;
  for (const auto& entry : listed) {
    if (!entry.is_pinned) change.removed.emplace_back(entry.id());
  }
  return change;
}

std::expected<HistoryChangeSet, HistoryStoreError> restored_change_set(std::span<const HistoryItem> items,
                                                                       std::span<const HistoryItem> undo_items) {
  std::unordered_map<std::string, std::size_t> present;
  present.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (const auto id = items[i].id()) present.try_emplace(ascii_lowercase(*id), i);
  }
  // The store's order after the undo: each item that comes back goes before the item after it in the undo copy that
  // is still there, or last.
  std::vector<std::vector<const HistoryItem*>> back_before(items.size() + 1);
  // The value items.size() stands for the end, and holds until the backward walk meets an undo
  // item that is still present.
  std::size_t anchor = items.size();
  for (std::size_t i = undo_items.size(); i-- > 0;) {
    const auto id = undo_items[i].id();
    if (!id) continue;
    if (const auto found = present.find(ascii_lowercase(*id)); found != present.end()) {
      anchor = found->second;
    } else {
      // Filled from back to front, so each slot is read in reverse below. Items A, D with undo
      // copy A, B, C, D collect C, then B in slot 1, and the order becomes A, B, C, D.
      back_before[anchor].push_back(&undo_items[i]);
    }
  }
  std::vector<PlacedItem> order;
  order.reserve(items.size() + undo_items.size());
  for (std::size_t i = 0; i <= items.size(); ++i) {
    for (auto it = back_before[i].rbegin(); it != back_before[i].rend(); ++it) order.push_back({*it, true});
    if (i < items.size()) order.push_back({&items[i], false});
  }
  HistoryChangeSet change;
  for (const auto& placed : order) {
    if (!placed.back) continue;
    auto entry = RARARODAR_TRY(entry_of(*placed.item));
    change.inserted.push_back(std::move(entry));
  }
  // Positions count in the merged order, kept items included. The loop above filled `inserted` in
  // that same order, so the two lists pair up.
  change.places = places_in_order(order.size(), [&](std::size_t i) {
    const HistoryItem& item = *order[i].item;
    return OrderedEntry{order[i].back, item.id().value_or(""), item.is_pinned(), item.timestamp().value_or("")};
  });
  return change;
}

HistoryChangeSet restoring_change_set(std::span<const HistoryEntry> listed, const HistoryChangeSet& removal) {
  const std::unordered_set<std::string_view> leaving(removal.removed.begin(), removal.removed.end());
  HistoryChangeSet change;
  for (const auto& entry : listed) {
    if (leaving.contains(entry.id())) change.inserted.push_back(entry);
  }
  // `listed` is the list before the removal, so an index in it is also the position once the
  // entries are back.
  change.places = places_in_order(listed.size(), [&](std::size_t i) {
    const HistoryEntry& entry = listed[i];
    return OrderedEntry{leaving.contains(entry.id()), entry.id(), entry.is_pinned, entry.timestamp()};
  });
  return change;
}

void apply_history_change_set(std::vector<HistoryEntry>& listed, const HistoryChangeSet& change) {
  if (change.empty()) return;
  std::unordered_set<std::string_view> leaving(change.removed.begin(), change.removed.end());
  for (const auto& entry : change.changed) leaving.insert(entry.id());
  // Without one place per inserted entry, the inserted ones go in front, ahead of the changed
  // ones.
  const bool placed = change.places.size() == change.inserted.size();
  std::vector<HistoryEntry> next;
  next.reserve(listed.size() + change.inserted.size());
  if (!placed) next.insert(next.end(), change.inserted.begin(), change.inserted.end());
  std::size_t due = 0;  // the next placed entry
  // Adds the inserted entries whose position the new list has reached. Positions must ascend, as
  // only the next one is looked at. Listed A, D with B at 1 and C at 2: nothing is due before A,
  // both are due before D.
  const auto place_due = [&] {
    while (placed && due < change.inserted.size() && change.places[due].position <= next.size()) {
      next.push_back(change.inserted[due++]);
    }
  };
  for (const auto& entry : change.changed) {
    place_due();
    next.push_back(entry);
  }
  for (auto& entry : listed) {
    if (leaving.contains(entry.id())) continue;
    place_due();
    next.push_back(std::move(entry));
  }
  if (placed) {
    // What is still waiting has no kept entry after it to set it off.
    next.insert(next.end(), change.inserted.begin() + static_cast<std::ptrdiff_t>(due), change.inserted.end());
  }
  listed = std::move(next);
}

}  // namespace rararodar
