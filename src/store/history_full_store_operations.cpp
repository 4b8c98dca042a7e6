#include "store/history_full_store_operations.h"

#include "common/ascii.h"
#include "common/try.h"
#include "store/content_hash.h"
#include "store/history_asset_ledger.h"
#include "store/history_files.h"
#include "store/history_item_edits.h"
#include "store/history_journal.h"
#include "store/history_list_helpers.h"
#include "store/history_trimming.h"
#include "store/image_asset.h"
#include "store/item_text_checks.h"
#include "store/stored_clipboard_data.h"

#include <algorithm>
#include <functional>
#include <set>
#include <unordered_map>

namespace rararodar {
namespace fs = std::filesystem;

namespace {

constexpr size_t kTransformationNameMaxCharacters = 128;

std::optional<std::string> lower_id(const HistoryItem& item) {
  if (!item.id()) return std::nullopt;
  return ascii_lowercase(*item.id());
}

HistoryChangeResult finish_change(const HistoryFullStore& store, uint64_t count, bool maintenance_failed = false) {
  bool reconciled = reconcile_history_assets(store).has_value();
  return HistoryChangeResult{count, true, maintenance_failed || !reconciled};
}

bool valid_append_arguments(std::string_view id, std::string_view timestamp, std::string_view name) {
  return is_guid_text(id) && is_valid_item_timestamp(timestamp) && !name.empty() &&
         is_limited_plain_text(name, kTransformationNameMaxCharacters);
}

// The undo copy less the rows its delete or clear did not take (trimmed or removed since): those stay gone. The
// rows the history holds stay in it as they are now; they only place the others.
std::vector<HistoryItem> undo_rows_to_bring(const HistoryFullStore& store) {
  std::vector<HistoryItem> rows = *store.undo_items;
  if (!store.undo_taken) return rows;
  std::set<std::string> held;
  for (const auto& item : store.items) {
    if (auto id = lower_id(item)) held.insert(std::move(*id));
  }
  std::erase_if(rows, [&](const HistoryItem& item) {
    auto id = lower_id(item);
    return id && !held.contains(*id) && !store.undo_taken->took(HistoryRowVersions::id_key(*id));
  });
  return rows;
}

}  // namespace

std::pair<std::vector<HistoryItem>, uint64_t> merge_missing_items(const std::vector<HistoryItem>& current,
                                                                  const std::vector<HistoryItem>& snapshot) {
  std::unordered_map<std::string, size_t> current_positions;
  for (size_t index = 0; index < current.size(); ++index) {
    if (auto id = lower_id(current[index])) current_positions.emplace(std::move(*id), index);
  }
  std::vector<std::vector<const HistoryItem*>> restored_before(current.size() + 1);
  std::vector<std::pair<size_t, const HistoryItem*>> restored;
  size_t anchor = current.size();
  for (size_t index = snapshot.size(); index-- > 0;) {
    auto id = lower_id(snapshot[index]);
    auto found = id ? current_positions.find(*id) : current_positions.end();
    if (found != current_positions.end()) {
      anchor = found->second;
    } else {
      restored.emplace_back(anchor, &snapshot[index]);
    }
  }
  for (auto it = restored.rbegin(); it != restored.rend(); ++it) restored_before[it->first].push_back(it->second);
  std::vector<HistoryItem> merged;
  merged.reserve(current.size() + restored.size());
  for (size_t index = 0; index <= current.size(); ++index) {
    for (const auto* item : restored_before[index]) merged.push_back(*item);
    if (index < current.size()) merged.push_back(current[index]);
  }
  return {std::move(merged), restored.size()};
}

const HistoryItem* find_item_by_id(const std::vector<HistoryItem>& items, std::string_view id) {
  for (const auto& item : items) {
    if (item_id_matches(item, id)) return &item;
  }
  return nullptr;
}

std::optional<size_t> find_item_by_content_hash(const std::vector<HistoryItem>& items, std::string_view hash) {
  for (size_t index = 0; index < items.size(); ++index) {
    const auto& item = items[index];
    if (item.content_hash_version() != kContentHashVersion) continue;
    if (const auto held = item.content_hash(); held && *held == hash) return index;
  }
  return std::nullopt;
}

std::expected<HistoryAppendOutcome, HistoryFullStoreError> append_item(
    HistoryFullStore& store, std::string_view id, std::string_view timestamp, const ClipboardData& original,
    const ClipboardData* result, std::string_view transformation_name, uint64_t max_items) {
  return append_items(store, {HistoryAppendRequest{id, timestamp, &original, result, transformation_name}}, max_items)
      .front();
}

std::vector<HistoryAppendResult> append_items(HistoryFullStore& store, const std::vector<HistoryAppendRequest>& requests,
                                              uint64_t max_items) {
  // A history.json changed elsewhere, taken in by the write, is trimmed to the same limit.
  store.max_items = max_items;
  enum class Change : uint8_t { None, Inserted, PushedOut, Refreshed };
  struct Pending {
    Change change = Change::None;
    std::vector<fs::path> ledgers;
    std::string refreshed_id;  // Refreshed: the Id of the item moved to the front
  };
  std::vector<HistoryAppendResult> results(requests.size(), HistoryAppendOutcome::Appended);
  std::vector<Pending> pending(requests.size());
  auto fail = [&](size_t index, HistoryFullStoreError error) {
    roll_back_asset_publications(store.images_dir, pending[index].ledgers);
    pending[index] = Pending{};
    note_link_refusal(store, error);
    results[index] = std::unexpected(std::move(error));
  };

  // Changed in place; undone when nothing is written or the write fails.
  HistoryItemEdits edits(store.items);
  const std::vector<HistoryItem>& items = store.items;
  size_t inserted = 0;
  // Mostly the first item tells: a scan of a long history for each copy would keep the copy waiting.
  bool any_unpinned = std::ranges::any_of(items, [](const auto& item) { return !is_pinned_item(item); });
  for (size_t index = 0; index < requests.size(); ++index) {
    const HistoryAppendRequest& request = requests[index];
    if (request.original == nullptr ||
        !valid_append_arguments(request.id, request.timestamp, request.transformation_name)) {
      fail(index, HistoryFullStoreError::invalid());
      continue;
    }
    const std::string hash = compute_content_hash(request.transformation_name, *request.original, request.result);
    if (request.transformation_name == kCaptureTransformationName) {
      // An equal earlier capture goes to the front with the new time instead.
      if (auto position = find_item_by_content_hash(items, hash)) {
        HistoryItem item = edits.erase(*position);
        item.set_timestamp(std::string(request.timestamp));
        pending[index].refreshed_id = std::string(item.id().value_or(std::string_view()));
        edits.insert(0, std::move(item));
        pending[index].change = Change::Refreshed;
        continue;
      }
    }
    auto original_record = store_clipboard_data(store, *request.original, pending[index].ledgers);
    if (!original_record) {
      fail(index, original_record.error());
      continue;
    }
    nlohmann::json result_record = nullptr;
    if (request.result != nullptr) {
      auto stored = store_clipboard_data(store, *request.result, pending[index].ledgers);
      if (!stored) {
        fail(index, stored.error());
        continue;
      }
      result_record = std::move(*stored);
    }

    nlohmann::json item = nlohmann::json::object();
    item["Id"] = std::string(request.id);
    item["Timestamp"] = std::string(request.timestamp);
    item["OriginalDataType"] = clipboard_presence_bits(*request.original);
    item["OriginalClipboardData"] = std::move(*original_record);
    item["TransformationName"] = std::string(request.transformation_name);
    item["ResultDataType"] =
        request.result != nullptr ? nlohmann::json(clipboard_presence_bits(*request.result)) : nlohmann::json(nullptr);
    item["ResultClipboardData"] = std::move(result_record);
    item["IsPinned"] = false;
    item["ContentHash"] = hash;
    item["ContentHashVersion"] = kContentHashVersion;
    HistoryItem held(std::move(item));
    held.compact_texts();
    edits.insert(0, std::move(held));
    // The only unpinned item past the limit is what its own append's trimming drops.
    if (!any_unpinned && items.size() > effective_history_limit(max_items)) {
      edits.erase(0);
      fail(index, HistoryFullStoreError::of(HistoryFullStoreErrorKind::ItemNotKept));
      store.events.push_back({HistoryStoreEventKind::PinnedItemsFull, store.path, {}, {}, 0, 0});
      continue;
    }
    pending[index].change = Change::Inserted;
    ++inserted;
    any_unpinned = true;
  }

  // Each copy the trimming dropped, inserted or refreshed, from the newest: one too large to be kept (`too_large`)
  // or one that no newer copy of the group outlived is not kept, and told; the others were pushed out by later
  // ones.
  const auto answer_dropped_copies = [&](const std::function<bool(size_t)>& too_large) {
    bool newer_item_kept = false;
    for (size_t index = requests.size(); index-- > 0;) {
      const Change change = pending[index].change;
      if (change != Change::Inserted && change != Change::Refreshed) continue;
      const std::string_view id = change == Change::Refreshed ? std::string_view(pending[index].refreshed_id)
                                                              : requests[index].id;
      if (find_item_by_id(items, id) != nullptr) {
        newer_item_kept = true;
        continue;
      }
      const bool refused_for_size = too_large(index);
      if (refused_for_size || !newer_item_kept) {
        fail(index, HistoryFullStoreError::of(HistoryFullStoreErrorKind::ItemNotKept));
        store.events.push_back({refused_for_size ? HistoryStoreEventKind::CopyTooLarge
                                                 : HistoryStoreEventKind::PinnedItemsFull,
                                store.path, {}, {}, 0, 0});
        continue;
      }
      // A refreshed copy pushed out by a later one was saved as far as its caller can tell, as an inserted one.
      if (change == Change::Refreshed) continue;
      roll_back_asset_publications(store.images_dir, pending[index].ledgers);
      pending[index].ledgers.clear();
      pending[index].change = Change::PushedOut;
    }
  };

  // Trimming after the last insert drops what trimming after each would have: always the oldest unpinned. An
  // item that a later one of the group pushed out was saved as far as its caller can tell, as it would have
  // been one write earlier; an item that its own append's trimming drops, or too large to be kept even beside
  // the pinned items alone, is not kept.
  if (inserted > 0) {
    std::vector<std::string> new_ids;
    for (size_t index = 0; index < requests.size(); ++index) {
      if (pending[index].change == Change::Inserted) new_ids.emplace_back(requests[index].id);
    }
    // The document limit first: an item it refuses takes no place under the item limit.
    const std::vector<std::string> too_large =
        trim_to_document_limit(edits, known_document_bytes(store), new_ids, store.document_written_here);
    trim_to_history_limit(edits, max_items);
    answer_dropped_copies([&](size_t index) { return std::ranges::find(too_large, requests[index].id) != too_large.end(); });
  }
  if (std::ranges::none_of(pending, [](const Pending& entry) { return entry.change != Change::None; })) return results;

  if (auto written = write_edited_items(store, edits); !written) {
    for (size_t index = 0; index < requests.size(); ++index) {
      if (pending[index].change != Change::None) fail(index, written.error());
    }
    return results;
  }
  // A history.json changed by another program, taken in by the write, has its merged list trimmed again: a copy
  // gone from it gets the answer its own trimming would have given.
  // Below the item limit, it was the document limit that dropped it.
  answer_dropped_copies([&](size_t) { return items.size() < effective_history_limit(max_items); });

  std::vector<bool> ledger_failed(requests.size(), false);
  for (size_t index = 0; index < requests.size(); ++index) {
    for (const auto& ledger : pending[index].ledgers) {
      if (!set_asset_ledger_state(ledger, AssetLedgerState::DocumentCommitted)) ledger_failed[index] = true;
      store.reached(HistoryWriteStep::LedgerCommitted);
    }
  }
  const bool reconciled = reconcile_history_assets(store).has_value();
  for (size_t index = 0; index < requests.size(); ++index) {
    if (pending[index].change == Change::None) continue;
    if (pending[index].change == Change::PushedOut) {
      results[index] = HistoryAppendOutcome::Appended;
      continue;
    }
    const bool refreshed = pending[index].change == Change::Refreshed;
    // As before: a failed ledger of an inserted item is reported without a look at the reconciliation.
    const bool maintenance_failed = ledger_failed[index] || !reconciled;
    if (refreshed) {
      results[index] = maintenance_failed ? HistoryAppendOutcome::RefreshedMaintenanceFailed : HistoryAppendOutcome::Refreshed;
    } else {
      results[index] = maintenance_failed ? HistoryAppendOutcome::AppendedMaintenanceFailed : HistoryAppendOutcome::Appended;
    }
  }
  return results;
}

std::expected<HistoryChangeResult, HistoryFullStoreError> toggle_pin(HistoryFullStore& store, std::string_view id) {
  for (size_t index = 0; index < store.items.size(); ++index) {
    if (!item_id_matches(store.items[index], id)) continue;
    HistoryItemEdits edits(store.items);
    HistoryItem item = edits.erase(index);
    item.set_pinned(item.has_pin_flag() ? !item.is_pinned() : true);
    edits.insert(index, std::move(item));
    RARARODAR_TRY(write_edited_items(store, edits));
    return finish_change(store, 1);
  }
  return HistoryChangeResult{};
}

std::expected<HistoryChangeResult, HistoryFullStoreError> delete_item(HistoryFullStore& store, std::string_view id) {
  auto kept = remove_items_by_id(store.items, id);
  if (kept.size() == store.items.size()) return HistoryChangeResult{};
  RARARODAR_TRY(commit_with_undo(store, std::move(kept), store.items, 1));
  return finish_change(store, 1);
}

std::expected<HistoryChangeResult, HistoryFullStoreError> clear_unpinned(HistoryFullStore& store) {
  auto pinned = pinned_items(store.items);
  const uint64_t removed = store.items.size() - pinned.size();
  if (removed == 0) return HistoryChangeResult{};
  RARARODAR_TRY(commit_with_undo(store, std::move(pinned), store.items, removed));
  return finish_change(store, removed);
}

std::expected<HistoryChangeResult, HistoryFullStoreError> undo_removal(HistoryFullStore& store) {
  if (!store.undo_items) return HistoryChangeResult{};
  auto [merged, restored] = merge_missing_items(store.items, undo_rows_to_bring(store));
  bool maintenance_failed = false;
  // Within the limit, as a copy is: the rows brought back are old ones, and go first.
  if (restored > 0) RARARODAR_TRY(write_document_within_limit(store, std::move(merged)));
  if (!remove_file_if_present(store.undo_path())) maintenance_failed = true;
  store.undo_items.reset();
  store.undo_taken.reset();
  store.undo_count = 0;
  if (restored == 0) return HistoryChangeResult{0, false, maintenance_failed};
  return finish_change(store, restored, maintenance_failed);
}

std::expected<std::optional<ClipboardData>, HistoryFullStoreError> read_item_clipboard_data(
    const HistoryFullStore& store, std::string_view id, std::string_view key) {
  const auto* held = find_item_by_id(store.items, id);
  if (held == nullptr) return std::optional<ClipboardData>();
  const nlohmann::json item = held->json();
  auto value = item.find(std::string(key));
  if (value == item.end() || value->is_null()) return std::optional<ClipboardData>();
  auto data = RARARODAR_TRY(read_stored_clipboard_data(*value, store.images_dir));
  return std::optional<ClipboardData>(std::move(data));
}

std::expected<std::vector<HistoryEntry>, HistoryFullStoreError> list_entries(const HistoryFullStore& store) {
  auto entries = list_history_items_strict(store.items);
  if (!entries) return std::unexpected(HistoryFullStoreError::invalid());
  return std::move(*entries);
}

std::expected<std::optional<Bgra8Image>, HistoryFullStoreError> read_history_item_image(const fs::path& history_path,
                                                                                         std::string_view id) {
  if (!history_path.has_parent_path()) return std::unexpected(HistoryFullStoreError::invalid());
  const fs::path path = fs::absolute(history_path).lexically_normal();
  const fs::path folder = path.parent_path();
  const fs::path images_dir = folder / "Images";
  RARARODAR_TRY(ensure_no_reparse_points(path, folder));
  RARARODAR_TRY(ensure_no_reparse_points(images_dir, folder));

  auto before = RARARODAR_TRY(read_history_file_limited(path, folder));
  if (!before) return std::optional<Bgra8Image>();
  auto document = read_history_document_lenient(*before);
  if (!document) return std::unexpected(HistoryFullStoreError::invalid());
  const auto* item = find_item_by_id(document->items, id);
  if (item == nullptr) return std::optional<Bgra8Image>();
  const nlohmann::json item_value = item->json();
  auto reference = original_data_image_path(item_value);
  if (!reference) return std::optional<Bgra8Image>();

  const auto name = asset_name_of_reference(*reference, images_dir);
  if (!name) return std::unexpected(HistoryFullStoreError::invalid());
  auto bytes = RARARODAR_TRY(read_file_in_folder(images_dir, *name, kImageAssetMaxBytes));
  auto image = RARARODAR_TRY(decode_image_asset(bytes));

  auto after = read_history_file_limited(path, folder);
  if (!after || !*after || **after != *before) return std::unexpected(HistoryFullStoreError::conflict());
  return std::optional<Bgra8Image>(std::move(image));
}

}  // namespace rararodar
