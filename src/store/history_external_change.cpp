#include "store/history_external_change.h"

#include "common/ascii.h"
#include "store/history_document.h"
#include "store/history_document_recovery.h"
#include "store/history_full_store_operations.h"
#include "store/history_trimming.h"

#include <optional>
#include <set>
#include <string>
#include <unordered_set>

namespace rararodar {

namespace {

std::optional<std::string> lower_id_of(const nlohmann::json& item) {
  if (!item.is_object()) return std::nullopt;
  auto found = item.find("Id");
  if (found == item.end() || !found->is_string()) return std::nullopt;
  return ascii_lowercase(found->get_ref<const std::string&>());
}

std::set<std::string> lower_ids(const std::vector<nlohmann::json>& items) {
  std::set<std::string> ids;
  for (const auto& item : items) {
    if (auto id = lower_id_of(item)) ids.insert(std::move(*id));
  }
  return ids;
}

}  // namespace

std::vector<std::string> item_ids_of(const std::vector<nlohmann::json>& items) {
  std::vector<std::string> ids;
  ids.reserve(items.size());
  for (const auto& item : items) {
    if (auto id = lower_id_of(item)) ids.push_back(std::move(*id));
  }
  return ids;
}

void note_removed_items(HistoryFullStore& store, const std::vector<std::string>& before_ids,
                        const std::vector<nlohmann::json>& after) {
  std::unordered_set<std::string> remaining;
  remaining.reserve(after.size());
  for (const auto& item : after) {
    if (auto id = lower_id_of(item)) remaining.insert(std::move(*id));
  }
  for (const auto& id : before_ids) {
    if (!remaining.contains(id)) store.removed_ids.add(id);
  }
}

void note_removed_items(HistoryFullStore& store, const std::vector<nlohmann::json>& before,
                        const std::vector<nlohmann::json>& after) {
  note_removed_items(store, item_ids_of(before), after);
}

void note_removed_items(HistoryFullStore& store, const HistoryItemEdits& edits) {
  std::set<std::string> erased;
  std::set<std::string> inserted;
  for (const auto& change : edits.changes()) {
    auto id = lower_id_of(change.erased != nullptr ? *change.erased : *change.inserted);
    if (id) (change.erased != nullptr ? erased : inserted).insert(std::move(*id));
  }
  for (const auto& id : erased) {
    if (!inserted.contains(id)) store.removed_ids.add(id);
  }
}

std::expected<std::vector<nlohmann::json>, HistoryFullStoreError> take_in_changed_document(
    HistoryFullStore& store, std::vector<nlohmann::json> new_items) {
  auto reading = read_history_document_file(store.path);
  if (!reading) return std::unexpected(reading.error());
  HistoryStoreEvent event{HistoryStoreEventKind::ChangedFileMerged, store.path, {}, {}, 0, 0};
  std::vector<nlohmann::json> file_items;
  std::optional<DocumentFingerprint> file_fingerprint;
  std::optional<std::string> file_bytes;
  size_t rejected = 0;
  if (reading->document) {
    rejected = reading->document->element_count - reading->document->items.size();
    file_items = std::move(reading->document->items);
    if (reading->bytes) file_fingerprint = fingerprint_of(*reading->bytes);
    if (rejected > 0) file_bytes = std::move(reading->bytes);
  } else if (!reading->damage.empty()) {
    // Never overwritten: what the other program wrote stays beside the document.
    auto aside = set_damaged_document_aside(store.path);
    if (!aside) return std::unexpected(aside.error());
    event.kind = HistoryStoreEventKind::DamagedFileSetAside;
    event.damage = std::move(reading->damage);
    event.aside_name = std::move(*aside);
  }

  // The file's items that this change removes from the store's (a delete, a clear, the trimming) stay removed, and
  // so do those the store removed before: an older copy written back still holds them. Those the store never held
  // are added.
  const std::set<std::string> held = lower_ids(store.items);
  const std::set<std::string> kept = lower_ids(new_items);
  std::vector<nlohmann::json> still_held;
  std::vector<nlohmann::json> placed;
  for (auto& item : file_items) {
    auto id = lower_id_of(item);
    if (id && !held.contains(*id) && store.removed_ids.contains(*id)) continue;
    if (!id || !held.contains(*id) || kept.contains(*id)) placed.push_back(item);
    still_held.push_back(std::move(item));
  }
  auto [merged, taken] = merge_missing_items(new_items, placed);
  auto [base, own] = merge_missing_items(still_held, store.items);
  // The list written is trimmed as an append trims; its whole size is measured, as nothing is known of the file's.
  (void)trim_to_document_limit(merged, kHistoryDocumentMaxBytes, {});
  trim_to_history_limit(merged, store.max_items);
  if (event.kind == HistoryStoreEventKind::ChangedFileMerged) {
    event.kept_items = own;
    event.taken_items = taken;
  }

  store.items = std::move(base);
  store.texts_to_compact = true;
  store.document = file_fingerprint;
  store.document_written_here = false;
  store.rejected_items_unkept = rejected > 0;
  store.unkept_document_bytes = std::move(file_bytes);
  // The cached references described the store's former bytes.
  store.reference_cache.erase(store.path);
  store.events.push_back(std::move(event));
  return std::move(merged);
}

}  // namespace rararodar
