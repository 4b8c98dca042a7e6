#include "store/history_external_change.h"

#include "common/ascii.h"
#include "common/try.h"
#include "store/history_document.h"
#include "store/history_document_recovery.h"
#include "store/history_full_store_operations.h"
#include "store/history_trimming.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace rararodar {

namespace {

std::optional<std::string> lower_id_of(const HistoryItem& item) {
  if (!item.id()) return std::nullopt;
  return ascii_lowercase(*item.id());
}

std::set<std::string> lower_ids(const std::vector<HistoryItem>& items) {
  std::set<std::string> ids;
  for (const auto& item : items) {
    if (auto id = lower_id_of(item)) ids.insert(std::move(*id));
  }
  return ids;
}

std::optional<std::string_view> timestamp_of(const HistoryItem& item) { return item.timestamp(); }

// The lowered Id of each item removed elsewhere, with the Timestamp it was held with (a view into the held item).
using RemovedElsewhere = std::map<std::string, std::optional<std::string_view>>;

bool same_timestamp(std::optional<std::string_view> a, std::optional<std::string_view> b) { return a && b && *a == *b; }

// The held items that another program removed from `file_items`, with the time each was held with. The store's
// items run newest first, and an item's Timestamp is the time it came or came again to the top. So a held item
// that the file holds with the same Timestamp tells that the file was made after that time: every older held
// item already existed then, and one the file lacks was removed there. A held item newer than every such item
// may have come after the file was made, and is kept. Items the store removed itself and brought back by an
// undo are left alone: the file may lack them for the store's own removal.
RemovedElsewhere removed_elsewhere(const HistoryFullStore& store, const std::vector<HistoryItem>& file_items) {
  std::unordered_map<std::string, std::optional<std::string_view>> in_file;
  in_file.reserve(file_items.size());
  for (const auto& item : file_items) {
    if (auto id = lower_id_of(item)) in_file.emplace(std::move(*id), timestamp_of(item));
  }
  RemovedElsewhere removed;
  bool file_made_later = false;
  for (const auto& item : store.items) {
    auto id = lower_id_of(item);
    if (!id) continue;
    const auto held_time = timestamp_of(item);
    auto found = in_file.find(*id);
    if (found != in_file.end()) {
      file_made_later = file_made_later || same_timestamp(found->second, held_time);
    } else if (file_made_later && !store.removed_ids.contains(*id) && !store.undone_ids.contains(*id)) {
      removed.emplace(std::move(*id), held_time);
    }
  }
  return removed;
}

// A row removed elsewhere that this change brought to the top again (a new copy of the same content) is a new
// copy: it stays.
void keep_brought_back(RemovedElsewhere& removed, const std::vector<HistoryItem>& items) {
  if (removed.empty()) return;
  for (const auto& item : items) {
    auto id = lower_id_of(item);
    if (!id) continue;
    auto found = removed.find(*id);
    if (found != removed.end() && !same_timestamp(found->second, timestamp_of(item))) removed.erase(found);
  }
}

// The rows of the change that the file holds too, merged with the file's: as the other program wrote them, with
// the store's own changes since it last read or wrote them.
void merge_common_rows(const HistoryFullStore& store, std::vector<HistoryItem>& items,
                       const std::vector<HistoryItem>& file_items) {
  std::unordered_map<std::string, const HistoryItem*> in_file;
  in_file.reserve(file_items.size());
  for (const auto& item : file_items) {
    if (auto id = lower_id_of(item)) in_file.emplace(std::move(*id), &item);
  }
  for (auto& item : items) {
    auto id = lower_id_of(item);
    auto found = id ? in_file.find(*id) : in_file.end();
    if (found != in_file.end()) item = store.document_rows.merged_row(item, *found->second);
  }
}

void drop_removed_elsewhere(std::vector<HistoryItem>& items, const RemovedElsewhere& removed) {
  if (removed.empty()) return;
  std::erase_if(items, [&](const HistoryItem& item) {
    auto id = lower_id_of(item);
    return id && removed.contains(*id);
  });
}

}  // namespace

std::vector<std::string> item_ids_of(const std::vector<HistoryItem>& items) {
  std::vector<std::string> ids;
  ids.reserve(items.size());
  for (const auto& item : items) {
    if (auto id = lower_id_of(item)) ids.push_back(std::move(*id));
  }
  return ids;
}

void note_removed_items(HistoryFullStore& store, const std::vector<std::string>& before_ids,
                        const std::vector<HistoryItem>& after) {
  std::unordered_set<std::string> remaining;
  remaining.reserve(after.size());
  for (const auto& item : after) {
    if (auto id = lower_id_of(item)) remaining.insert(std::move(*id));
  }
  for (const auto& id : before_ids) {
    if (!remaining.contains(id)) store.removed_ids.add(id);
  }
}

HistoryRemovalChange removal_change(const RemovedItemIds& removed, const std::vector<std::string>& held,
                                    const std::vector<HistoryItem>& after) {
  HistoryRemovalChange change;
  std::unordered_set<std::string> remaining;
  remaining.reserve(after.size());
  for (const auto& item : after) {
    auto id = lower_id_of(item);
    if (!id) continue;
    if (removed.contains(*id)) change.restored.push_back(RemovedItemIds::key_of(*id));
    remaining.insert(std::move(*id));
  }
  for (const auto& id : held) {
    if (!remaining.contains(id)) change.removed.push_back(RemovedItemIds::key_of(id));
  }
  return change;
}

HistoryRemovalChange removal_change(const RemovedItemIds& removed, const HistoryItemEdits& edits) {
  std::set<std::string> erased;
  std::set<std::string> inserted;
  for (const auto& change : edits.changes()) {
    auto id = lower_id_of(change.erased != nullptr ? *change.erased : *change.inserted);
    if (id) (change.erased != nullptr ? erased : inserted).insert(std::move(*id));
  }
  HistoryRemovalChange change;
  for (const auto& id : erased) {
    if (!inserted.contains(id)) change.removed.push_back(RemovedItemIds::key_of(id));
  }
  for (const auto& id : inserted) {
    if (removed.contains(id)) change.restored.push_back(RemovedItemIds::key_of(id));
  }
  return change;
}

std::expected<std::vector<HistoryItem>, HistoryFullStoreError> take_in_changed_document(
    HistoryFullStore& store, std::vector<HistoryItem> new_items, std::vector<std::string>& held_ids) {
  auto reading = RARARODAR_TRY(read_history_document_file(store.path));
  HistoryStoreEvent event{HistoryStoreEventKind::ChangedFileMerged, store.path, {}, {}, 0, 0};
  std::vector<HistoryItem> file_items;
  std::optional<DocumentFingerprint> file_fingerprint;
  std::optional<std::string> file_bytes;
  size_t rejected = 0;
  if (reading.document) {
    rejected = reading.document->element_count - reading.document->items.size();
    file_items = std::move(reading.document->items);
    if (reading.bytes) file_fingerprint = fingerprint_of(*reading.bytes);
    if (rejected > 0) file_bytes = std::move(reading.bytes);
  } else if (!reading.damage.empty()) {
    // Never overwritten: what the other program wrote stays beside the document.
    auto aside = RARARODAR_TRY(set_damaged_document_aside(store.path));
    event.kind = HistoryStoreEventKind::DamagedFileSetAside;
    event.damage = std::move(reading.damage);
    event.aside_name = std::move(aside);
  }

  // The file's items that this change removes from the store's (a delete, a clear, the trimming) stay removed, and
  // so do those the store removed before: an older copy written back still holds them. Those the store never held
  // are added.
  // What another program removed goes from the list written and from the store's items, as that file says; it is
  // never taken for a removal of the store's own (a peer that keeps fewer rows drops them there), so that a copy of
  // the history put back later brings them again. The timestamps point into the store's items: the copies come
  // first.
  // A document the store wrote itself, written back, was made before the store's later changes: what it lacks
  // tells nothing.
  const bool older_copy =
      file_fingerprint && std::ranges::find(store.written_documents, fingerprint_text(*file_fingerprint)) !=
                              store.written_documents.end();
  auto removed_outside = older_copy ? RemovedElsewhere() : removed_elsewhere(store, file_items);
  keep_brought_back(removed_outside, new_items);
  // A row this change removes itself (a delete, a clear) is the user's removal, whatever the file lacks.
  const std::set<std::string> kept_by_change = lower_ids(new_items);
  drop_removed_elsewhere(new_items, removed_outside);
  // Every row of an older copy is one the store held: its later state is the store's, however many versions back.
  if (!older_copy) merge_common_rows(store, new_items, file_items);
  HistoryRowVersions file_rows = store.document_rows.then(file_items, store.items, undo_row_ids(store));
  std::optional<std::vector<HistoryItem>> held_left;
  if (!removed_outside.empty()) {
    held_left = store.items;
    drop_removed_elsewhere(*held_left, removed_outside);
  }

  const std::set<std::string> held = lower_ids(store.items);
  const std::set<std::string> kept = lower_ids(new_items);
  std::vector<HistoryItem> still_held;
  std::vector<HistoryItem> placed;
  for (auto& item : file_items) {
    auto id = lower_id_of(item);
    if (id && !held.contains(*id) && store.removed_ids.contains(*id)) continue;
    if (!id || !held.contains(*id) || kept.contains(*id)) placed.push_back(item);
    still_held.push_back(std::move(item));
  }
  auto [merged, taken] = merge_missing_items(new_items, placed);
  auto [base, own] = merge_missing_items(still_held, held_left ? *held_left : store.items);
  // The list written is trimmed as an append trims; its whole size is measured, as nothing is known of the file's.
  (void)trim_to_document_limit(merged, kHistoryDocumentMaxBytes, {});
  trim_to_history_limit(merged, store.max_items);
  if (event.kind == HistoryStoreEventKind::ChangedFileMerged) {
    event.kept_items = own;
    event.taken_items = taken;
    event.removed_items = removed_outside.size();
  }
  std::erase_if(held_ids,
                [&](const std::string& id) { return removed_outside.contains(id) && kept_by_change.contains(id); });
  store.items = std::move(base);
  store.texts_to_compact = true;
  store.document = file_fingerprint;
  store.document_rows = std::move(file_rows);
  store.document_written_here = false;
  store.rejected_items_unkept = rejected > 0;
  store.unkept_document_bytes = std::move(file_bytes);
  // The cached references described the store's former bytes.
  store.reference_cache.erase(store.path);
  store.events.push_back(std::move(event));
  return std::move(merged);
}

}  // namespace rararodar
