#include "store/history_change_set.h"

#include "common/ascii.h"
#include "common/try.h"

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

[[nodiscard]] std::expected<HistoryEntry, HistoryStoreError> entry_of(const HistoryItem& item) {
  auto entries = RARARODAR_TRY(list_history_items_strict(std::span<const HistoryItem>(&item, 1)));
  return std::move(entries.front());
}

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
  std::unordered_set<std::string> present;
  present.reserve(items.size());
  for (const auto& item : items) {
    if (const auto id = item.id()) present.insert(ascii_lowercase(*id));
  }
  HistoryChangeSet change;
  for (const auto& item : undo_items) {
    const auto id = item.id();
    if (!id || present.contains(ascii_lowercase(*id))) continue;
    auto entry = RARARODAR_TRY(entry_of(item));
    change.inserted.push_back(std::move(entry));
  }
  return change;
}

void apply_history_change_set(std::vector<HistoryEntry>& listed, const HistoryChangeSet& change) {
  if (change.empty()) return;
  std::unordered_set<std::string_view> leaving(change.removed.begin(), change.removed.end());
  for (const auto& entry : change.changed) leaving.insert(entry.id());
  std::vector<HistoryEntry> next;
  next.reserve(listed.size() + change.inserted.size());
  next.insert(next.end(), change.inserted.begin(), change.inserted.end());
  next.insert(next.end(), change.changed.begin(), change.changed.end());
  for (auto& entry : listed) {
    if (!leaving.contains(entry.id())) next.push_back(std::move(entry));
  }
  listed = std::move(next);
}

}  // namespace rararodar
