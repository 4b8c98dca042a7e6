#include "store/history_full_store.h"

#include "common/ascii.h"
#include "common/atomic_file.h"
#include "common/json.h"
#include "common/try.h"
#include "store/compact_item_text.h"
#include "store/history_asset_ledger.h"
#include "store/history_backup_swap.h"
#include "store/history_copies_since.h"
#include "store/history_document.h"
#include "store/history_document_recovery.h"
#include "store/history_external_change.h"
#include "store/history_files.h"
#include "store/history_full_store_operations.h"
#include "store/history_journal.h"
#include "store/history_removals_file.h"
#include "store/history_trimming.h"
#include "store/history_written_record.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <future>
#include <iterator>
#include <malloc.h>
#include <set>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace rararodar {
namespace fs = std::filesystem;

namespace {

HistoryFullStoreError restored(HistoryFullStoreErrorKind kind, bool backup_restored, uint8_t stage = 0) {
  auto error = HistoryFullStoreError::of(kind);
  error.backup_restored = backup_restored;
  error.stage = stage;
  return error;
}

// A write step that failed after the safety copy, with the system's reason it failed for.
HistoryFullStoreError write_failed(bool backup_restored, uint8_t stage, std::error_code code, std::string message) {
  auto error = restored(HistoryFullStoreErrorKind::WriteFailed, backup_restored, stage);
  error.code = code;
  error.message = std::move(message);
  return error;
}
HistoryFullStoreError write_failed(bool backup_restored, uint8_t stage, const IoError& failure) {
  return write_failed(backup_restored, stage, failure.code, failure.message);
}
HistoryFullStoreError write_failed(bool backup_restored, uint8_t stage, const HistoryFullStoreError& failure) {
  return write_failed(backup_restored, stage, failure.code, failure.message);
}

// The Id used for exact comparison; items without a string Id share one key.
std::optional<std::string> exact_id(const HistoryItem& item) {
  if (!item.id()) return std::nullopt;
  return std::string(*item.id());
}

// Compacts the first `most` items that hold a long text as a string; how many there were.
size_t compact_items_texts(std::vector<HistoryItem>& items, size_t most) {
  size_t compacted_items = 0;
  for (auto& item : items) {
    if (compacted_items == most) break;
    compacted_items += item.compact_texts() ? 1 : 0;
  }
  return compacted_items;
}

// The accepted items; the file's image references are remembered when every element was accepted.
[[nodiscard]] std::expected<std::vector<HistoryItem>, HistoryFullStoreError> read_lenient_items(
    const HistoryFullStore& store, const fs::path& path, const std::string& bytes) {
  auto document = read_history_document_lenient(bytes);
  if (!document) return std::unexpected(HistoryFullStoreError::invalid());
  if (document->items.size() == document->element_count) {
    store.reference_cache[path] = {fingerprint_text(fingerprint_of(bytes)), image_references_of(document->items), false};
  }
  return std::move(document->items);
}

// The rows of the safety copy, when it is the document `fingerprint` names; none otherwise (missing, cut short,
// older, another one).
std::vector<HistoryItem> backup_rows_if(const HistoryFullStore& store, const DocumentFingerprint& fingerprint) {
  auto bytes = read_history_file_limited(store.backup_path(), store.data_folder());
  if (!bytes || !*bytes || fingerprint_of(**bytes) != fingerprint) return {};
  auto backup = read_history_document_lenient(**bytes);
  if (!backup) return {};
  return std::move(backup->items);
}

// The rows of the store's copies in place (the .bak, then the undo copy, whichever write they are of) that
// history.json lacks (of a row it holds, its own is the later); none of a copy missing or not one.
std::vector<HistoryItem> copy_rows_the_history_lacks(const HistoryFullStore& store) {
  const auto held = item_ids_of(store.items);
  const std::set<std::string> held_ids(held.begin(), held.end());
  std::vector<HistoryItem> rows;
  for (const fs::path& copy : {store.backup_path(), store.undo_path()}) {
    auto bytes = read_history_file_limited(copy, store.data_folder());
    if (!bytes || !*bytes) continue;
    auto document = read_history_document_lenient(**bytes);
    if (!document) continue;
    for (auto& item : document->items) {
      if (item.id() && !held_ids.contains(ascii_lowercase(*item.id()))) rows.push_back(std::move(item));
    }
  }
  return rows;
}

// Drops the rows history.json.removed names; how many there were.
size_t drop_named_removals(const RemovedItemIds& removed, std::vector<HistoryItem>& items) {
  if (removed.size() == 0) return 0;
  return std::erase_if(items, [&](const HistoryItem& item) { return item.id() && removed.contains(*item.id()); });
}

// Two names of one file.
bool same_file(const fs::path& first, const fs::path& second) {
  const auto one = file_stamp_at(first);
  const auto other = file_stamp_at(second);
  return one && other && one->device == other->device && one->inode == other->inode;
}

// The rows of the undo copy `undo_bytes` of `undo_items` that the write of `kept` takes.
HistoryUndoTaken taken_by(const std::string& undo_bytes, const std::vector<HistoryItem>& undo_items,
                          const std::vector<HistoryItem>& kept) {
  const auto kept_ids = item_ids_of(kept);
  const std::set<std::string> staying(kept_ids.begin(), kept_ids.end());
  HistoryUndoTaken taken{fingerprint_of(undo_bytes), {}};
  for (const auto& id : item_ids_of(undo_items)) {
    if (!staying.contains(id)) taken.rows.push_back(HistoryRowVersions::id_key(id));
  }
  std::ranges::sort(taken.rows);
  return taken;
}

// The undo copy's row of `id`, missing from the history, is one its undo brings back.
bool undo_may_bring(const HistoryFullStore& store, std::string_view id) {
  if (!store.undo_taken) return store.removed_ids.contains(id);
  return store.undo_taken->took(HistoryRowVersions::id_key(id));
}

// Whether the removals name a row that `record`'s write held and never brought back by an undo: only a removal
// since names it, so the removals file was written after that record even when its count began again (both files
// damaged since).
bool removals_name_rows_of(const RemovedItemIds& removed, const HistoryWrittenRecord& record) {
  const std::unordered_set<uint64_t> undone(record.undone.begin(), record.undone.end());
  return std::ranges::any_of(record.ids, [&](const std::string& id) {
    const uint64_t key = RemovedItemIds::key_of(id);
    return removed.contains_key(key) && !undone.contains(key);
  });
}

// What an opening took up of the store's last write (take_up_last_write).
struct TakenUpWrite {
  bool changed = false;                         // history.json is not that write: its rows were taken up
  bool history_is_write = false;                // history.json is that write itself, as the record names it
  bool backup_in_place = false;                 // history.json is not that write, but the .bak it left is in place
  std::optional<DocumentFingerprint> backup;    // the safety copy the record leans on
  std::vector<HistoryItem> replaced;            // history.json's rows, which the first write takes in again
  std::string newest_id;                        // the record's first row
  std::vector<std::string> ids;                 // the record's rows, lowercased
  // That row is one the record's write copied or changed (its safety copy lacked it so): the record's chain of
  // writes holds it, and no document from before that chain began holds it so.
  bool newest_written = false;
};

// A history.json other than the store last wrote it, found at opening (an older copy put back while the program
// was stopped): the store takes up the rows of that write again, from its record and the safety copy it names (the
// undo copy when that is gone), as if it had never stopped, so that its first write takes the file in as a merge
// while running does. A file without a record (none written yet, damaged, from another folder that shares nothing
// with it) opens as it is. The rows of the write that none of them holds are lacking, and they are not taken as
// removed.
[[nodiscard]] std::expected<TakenUpWrite, HistoryFullStoreError> take_up_last_write(HistoryFullStore& store) {
  TakenUpWrite taken;
  auto record = RARARODAR_TRY(
      read_written_record(store.written_record_path(), store.data_folder(), store.document, store.items));
  if (!record) return taken;
  taken.backup = record->backup;
  for (const auto& id : record->ids) taken.ids.push_back(ascii_lowercase(id));
  if (!taken.ids.empty()) taken.newest_id = taken.ids.front();
  taken.newest_written = std::ranges::any_of(
      record->rows, [&](const HistoryItem& row) { return row.id() && ascii_lowercase(*row.id()) == taken.newest_id; });
  store.written_documents = std::move(record->written);
  // Checked against the undo copy once it is read: a record that names none (or another) knows of no undo copy.
  store.undo_taken = std::move(record->undo).value_or(HistoryUndoTaken{});
  // A row the user brought back stays, whatever an older history.json.removed still names; a removal since took it
  // off this list (or is in the journal, replayed after), or is in a removals file written after this record (the
  // record put back older).
  const bool removals_since = (record->removals_generation &&
                               store.removed_ids.generation() > *record->removals_generation) ||
                              removals_name_rows_of(store.removed_ids, *record);
  for (uint64_t key : record->undone) {
    if (removals_since && store.removed_ids.contains_key(key)) continue;
    store.undone_ids.add_key(key);
    store.removed_ids.erase_key(key);
  }
  // A removals file written before this record (put back older) names no row of its write as removed: the row was
  // there after that removal, brought back by an undo that the record may no longer name (it was lost at a start).
  // Only a record of this very folder counts its removals as this file does.
  const bool written_here = record->folder == store.data_folder() ||
                            (record->folder_id && folder_id_of(store.data_folder()) == record->folder_id);
  if (written_here && record->removals_generation &&
      store.removed_ids.generation() < *record->removals_generation) {
    for (const auto& id : record->ids) store.removed_ids.erase_key(RemovedItemIds::key_of(id));
  }
  // The rows the record's own write removed, beside a history.json from before that write, are taken out again when
  // the removals file did not keep them (removed, damaged or begun again since, or older). An undo since would have
  // removed the undo copy, and a delete after that undo written history.json anew: with an undo copy in place, that
  // earlier document was put back by another program.
  if (written_here && record->removals_generation && !store.removed_ids.kept_through(*record->removals_generation) &&
      store.document && *store.document != record->document &&
      std::ranges::find(store.written_documents, fingerprint_text(*store.document)) != store.written_documents.end() &&
      file_entry_exists(store.undo_path())) {
    for (uint64_t key : record->removals.removed) store.removed_ids.add_key(key);
  }
  // Later writes of the removals count past every record's.
  if (record->removals_generation) store.removed_ids.keep_generation_at_least(*record->removals_generation);
  // A journal begun after this write tells the same of its .bak; one that tells otherwise is older.
  store.backup_is_document = store.document && record->backup == record->document;
  if (!store.document || record->document == *store.document) {
    if (store.document && record->journal) end_journal_taken_in(store, *record->journal);
    store.document_rows = HistoryRowVersions(store.items, std::move(record->versions));
    taken.history_is_write = store.document.has_value();
    return taken;
  }
  DocumentFingerprint written = record->document;
  auto known = std::move(record->versions);
  auto backup_items = backup_rows_if(store, record->backup);
  taken.backup_in_place = !backup_items.empty();
  // Without that safety copy, the rows it held are taken from the copies in place: the .bak of a later or earlier
  // write, and the undo copy, which holds them as the last delete or clear found them.
  if (backup_items.empty() && record->rows.size() < record->ids.size()) {
    backup_items = copy_rows_the_history_lacks(store);
  }
  // The journal's records apply to these rows as written; the removals are taken from them after it.
  auto rows = rows_of_written_record(std::move(*record), std::move(backup_items));
  taken.replaced = std::exchange(store.items, std::move(rows.items));
  store.document = std::move(written);
  store.document_rows = HistoryRowVersions(store.items, std::move(known));
  store.document_written_here = rows.complete;
  // The cached references describe the file's bytes, not the store's.
  store.reference_cache.erase(store.path);
  taken.changed = true;
  return taken;
}

// The rows the store took up from an older record (in a state that record knew) that a later copy of the store's
// holds in a state it never knew: the copy's is the later one (a pin or a copy again since that record).
bool take_later_states(HistoryFullStore& store, const std::vector<HistoryItem>& copy_rows) {
  std::unordered_map<std::string, const HistoryItem*> later;
  for (const auto& row : copy_rows) {
    if (row.id() && !store.document_rows.knows(row)) later.emplace(ascii_lowercase(*row.id()), &row);
  }
  bool taken = false;
  for (auto& item : store.items) {
    if (!item.id() || !store.document_rows.knows(item)) continue;
    const auto found = later.find(ascii_lowercase(*item.id()));
    if (found == later.end()) continue;
    item = *found->second;
    taken = true;
  }
  return taken;
}

// The lowercased Ids of `items`, to look rows up by.
std::unordered_set<std::string> id_set_of(const std::vector<HistoryItem>& items) {
  auto ids = item_ids_of(items);
  return {std::make_move_iterator(ids.begin()), std::make_move_iterator(ids.end())};
}

// A copy of the store's that no record names (`copy_rows`): the rows newer than the rows the start shows, taken in
// among them (the store's rows and history.json's that they replaced, which the first write takes in again; judged
// against the store's alone, the second start would take more). A copy known to be `of_later_states` than a record
// (a .bak none of its writes left) also gives the later states of the rows that record holds; history.json without
// a record may be an edit made after the copy. `journal_rows` are the rows the journal added since history.json was
// written; `taken_ids` gets the Ids of the rows taken in. True when any was taken.
bool take_in_later_copy(HistoryFullStore& store, const TakenUpWrite& last_write, std::vector<HistoryItem> copy_rows,
                        bool of_later_states, const std::unordered_set<std::string>& journal_rows,
                        std::unordered_set<std::string>* taken_ids = nullptr) {
  const bool later_states = of_later_states && last_write.backup && take_later_states(store, copy_rows);
  // They go before the first row the copy holds other than the journal's: rows above it that the copy lacks (a
  // later one of another program's) and the journal's are later than them. Taken up from a record, they go before
  // the rows history.json holds too, which are older: below one, the first write's merge would take them for rows
  // another program removed.
  const auto in_copy = id_set_of(copy_rows);
  const auto history_ids = id_set_of(last_write.replaced);
  const auto place = std::ranges::find_if(store.items, [&](const HistoryItem& item) {
    if (!item.id()) return false;
    const std::string id = ascii_lowercase(*item.id());
    return (in_copy.contains(id) && !journal_rows.contains(id)) || history_ids.contains(id);
  });
  const auto at = place - store.items.begin();
  std::vector<HistoryItem> newer;
  if (last_write.replaced.empty() && journal_rows.empty()) {
    newer = backup_rows_newer_than(store.items, std::move(copy_rows), store.removed_ids);
  } else if (last_write.replaced.empty()) {
    // The journal's rows are later than the copy too: one the copy holds marks no place of history.json's rows in
    // it, so they are left out of the comparison, and the copy's older state of them out of what is taken.
    std::vector<HistoryItem> history_rows = store.items;
    std::erase_if(history_rows, [&](const HistoryItem& item) {
      return item.id() && journal_rows.contains(ascii_lowercase(*item.id()));
    });
    newer = backup_rows_newer_than(history_rows, std::move(copy_rows), store.removed_ids);
    std::erase_if(newer, [&](const HistoryItem& row) { return journal_rows.contains(ascii_lowercase(*row.id())); });
  } else {
    std::vector<HistoryItem> shown = store.items;
    shown.insert(shown.end(), last_write.replaced.begin(), last_write.replaced.end());
    // The rows taken up from the record and not in history.json are the store's own, as the journal's are: they
    // may be older than the copy (a record put back), and raise no bar; only history.json's rows, which another
    // program may have written, do.
    std::unordered_set<std::string> own_rows = journal_rows;
    for (auto& id : item_ids_of(store.items)) {
      if (!history_ids.contains(id)) own_rows.insert(std::move(id));
    }
    newer = backup_rows_newer_than(shown, std::move(copy_rows), store.removed_ids, own_rows);
  }
  if (newer.empty()) return later_states;
  if (taken_ids) {
    for (auto& id : item_ids_of(newer)) taken_ids->insert(std::move(id));
  }
  store.items.insert(store.items.begin() + at, std::make_move_iterator(newer.begin()),
                     std::make_move_iterator(newer.end()));
  return true;
}

// What an opening read of the safety copy no record names: the Ids it holds, and those of the rows taken in from it.
struct BackupTakenIn {
  std::vector<std::string> held;
  std::unordered_set<std::string> taken;
};

// The copies the safety copy holds beyond the history.json in place, when no record tells of that safety copy (none
// was read, or it leans on another one and never wrote this one): history.json is then an older document put in
// place, and the copies the store made since are taken in before it. A safety copy the size of the record's is the
// record's, known without reading it. True when any was taken in.
bool take_in_copies_since(HistoryFullStore& store, const TakenUpWrite& last_write,
                          const std::unordered_set<std::string>& journal_rows, BackupTakenIn& read) {
  const std::optional<DocumentFingerprint>& record_backup = last_write.backup;
  const auto stamp = file_stamp_at(store.backup_path());
  if (!stamp || (record_backup && stamp->size == record_backup->size)) return false;
  auto bytes = read_history_file_limited(store.backup_path(), store.data_folder());
  if (!bytes || !*bytes) return false;
  if (record_backup && std::ranges::find(store.written_documents, fingerprint_text(fingerprint_of(**bytes))) !=
                           store.written_documents.end()) {
    return false;
  }
  auto backup = read_history_document_lenient(**bytes);
  if (!backup) return false;
  read.held = item_ids_of(backup->items);
  // Not among the record's documents, and holding the record's newest row, one its write copied or changed:
  // written after it. A newest row the record's safety copy held already proves nothing: a .bak from before the
  // record's chain of writes began (the record before it lost) holds the rows copied before then.
  const bool later = last_write.newest_written && std::ranges::any_of(backup->items, [&](const HistoryItem& row) {
    return row.id() && ascii_lowercase(*row.id()) == last_write.newest_id;
  });
  return take_in_later_copy(store, last_write, std::move(backup->items), later, journal_rows, &read.taken);
}

// The rows a safety copy no record names gave (`from_backup`; `backup_ids` are the rows it holds), in the states of
// an undo copy no record names either that holds them otherwise: a .bak holding every row of the undo copy is from
// before the delete or clear that wrote it, since each later one lacks the rows it took, so the undo copy's states
// are the later ones (a pin made just before the clear, which a .bak put back from before the pin lacks).
void take_undo_states_of_older_backup(HistoryFullStore& store, const std::unordered_set<std::string>& from_backup,
                                      const std::vector<std::string>& backup_ids,
                                      const std::vector<HistoryItem>& undo_items) {
  if (from_backup.empty()) return;
  const std::unordered_set<std::string> in_backup(backup_ids.begin(), backup_ids.end());
  std::unordered_map<std::string, const HistoryItem*> undo_rows;
  for (const auto& item : undo_items) {
    if (!item.id()) continue;
    const std::string id = ascii_lowercase(*item.id());
    if (!in_backup.contains(id)) return;
    undo_rows.emplace(id, &item);
  }
  // Nor does the .bak hold a row the undo copy lacks, other than removed ones: it would be a copy since that delete
  // or clear, and an undo copy put back older than the .bak, with older states.
  if (std::ranges::any_of(backup_ids, [&](const std::string& id) {
        return !undo_rows.contains(id) && !store.removed_ids.contains(id);
      })) {
    return;
  }
  for (auto& item : store.items) {
    if (!item.id()) continue;
    const std::string id = ascii_lowercase(*item.id());
    const auto found = undo_rows.find(id);
    if (found != undo_rows.end() && from_backup.contains(id)) item = *found->second;
  }
}

// Whether the undo copy `undo_items`, which the record taken up does not name, was written after that record: the
// .bak in place is the record's own document (not the .bak it leans on), which only the write after it leaves there,
// and holds every row of the undo copy, so that write is the delete or clear that wrote it. Its states are then
// later than the record's (a pin through the journal just before the clear). With that .bak replaced, an undo copy
// holding every row of the record tells the same: one from before the record found those rows too, and the
// document its delete or clear wrote, or the undo that brought them back, gave the record the states it holds.
bool undo_copy_follows_record(const HistoryFullStore& store, const TakenUpWrite& last_write,
                              const std::vector<HistoryItem>& undo_items) {
  if (!store.document) return false;
  const auto in_undo = id_set_of(undo_items);
  if (!last_write.ids.empty() &&
      std::ranges::all_of(last_write.ids, [&](const std::string& id) { return in_undo.contains(id); })) {
    return true;
  }
  const auto in_backup = id_set_of(backup_rows_if(store, *store.document));
  return !in_backup.empty() && std::ranges::all_of(undo_items, [&](const HistoryItem& item) {
    return item.id() && in_backup.contains(ascii_lowercase(*item.id()));
  });
}

// Whether an undo copy no record names may hold copies made since `history` (history.json's rows, newest first):
// the delete or clear that wrote it found every row then held, so each row of history.json above the newest one
// they share is removed or the store's own since (`own_rows`: the journal's, the .bak's taken in). One lacking
// another such row is from before it, or another history's that shares rows with this one only as an undo brought
// them from there. Rows below (another program's file may have dropped them before the delete) prove nothing.
bool undo_copy_may_follow(const std::vector<HistoryItem>& history, const std::vector<HistoryItem>& undo_items,
                          const RemovedItemIds& removed,
                          std::initializer_list<const std::unordered_set<std::string>*> own_rows) {
  const auto undo_ids = id_set_of(undo_items);
  for (const auto& item : history) {
    if (!item.id()) continue;
    const std::string id = ascii_lowercase(*item.id());
    if (undo_ids.contains(id)) return true;
    if (removed.contains(*item.id())) continue;
    if (std::ranges::none_of(own_rows, [&](const auto* rows) { return rows->contains(id); })) return false;
  }
  return true;
}

// The prepared record takes the record's place. A place held by something that is not a file (a directory) is not
// the store's to clear: the record is given up, and the history goes on as with none, which the opening says.
bool place_prepared_record(const HistoryFullStore& store) {
  if (::rename(store.prepared_record_path().c_str(), store.written_record_path().c_str()) == 0) return true;
  const int failure = errno;
  std::error_code error;
  const auto status = fs::symlink_status(store.written_record_path(), error);
  if (error || !fs::exists(status) || fs::is_regular_file(status)) {
    errno = failure;
    return false;
  }
  return remove_file_if_present(store.prepared_record_path()).has_value();
}

// The removals written to history.json.removed, and the file's stamp as the store left it.
[[nodiscard]] std::expected<void, HistoryFullStoreError> write_store_removals(HistoryFullStore& store) {
  RARARODAR_TRY(write_history_removals(store.removals_path(), store.data_folder(), store.removed_ids));
  store.removals_stamp = file_stamp_at(store.removals_path());
  return {};
}

// A history.json.removed that another program put back (an older one, another folder's) or removed while the store
// runs is written over with the store's own removals at the next write: a start would otherwise take out rows the
// store shows (one brought back by an undo the record no longer names) or bring back ones it removed.
void rewrite_removals_replaced(HistoryFullStore& store) {
  if (file_stamp_at(store.removals_path()) != store.removals_stamp) store.removed_ids.mark_unsaved();
}

// A write's prepared record and safety copy found at opening. The write landed when history.json is its document:
// they take their places with its removals kept. It never did when history.json is still the document it was to
// replace: they go. When history.json is neither (changed elsewhere since), the record takes its place for the
// rows it adds, but its removals, which may never have been made, are not kept. Decided here once: no prepared file
// is left to be read again.
[[nodiscard]] std::expected<void, HistoryFullStoreError> decide_prepared_write(HistoryFullStore& store) {
  const fs::path record_path = store.prepared_record_path();
  const fs::path backup_path = store.prepared_backup_path();
  const fs::path folder = store.data_folder();
  RARARODAR_TRY(ensure_no_reparse_points(backup_path, folder));
  auto prepared = RARARODAR_TRY(read_written_record(record_path, folder, store.document, store.items));
  // A prepared safety copy that is still history.json itself (the link the write made) shows that the exchange
  // never came, whatever history.json holds now: another program's write into the file reached both names, and
  // left no safety copy.
  // So does one that no longer holds the document the write was to replace (the link broken since, by a copy of the
  // folder): the write never came to the exchange.
  const bool never_exchanged =
      same_file(backup_path, store.path) ||
      (prepared && file_entry_exists(backup_path) &&
       !history_file_holds(backup_path, prepared->backup, folder).value_or(true));
  const bool landed = prepared && !never_exchanged && store.document && prepared->document == *store.document;
  const bool unlanded =
      prepared && !landed && (never_exchanged || (store.document && prepared->backup == *store.document));
  if (prepared && !unlanded) {
    if (landed) store.removed_ids.apply(prepared->removals);
    // Should a step fail, the next write puts the prepared files in place before its own.
    store.prepared_left = true;
    // Kept before the record takes its place: until then the next opening decides the same again.
    if (store.removed_ids.unsaved()) RARARODAR_TRY(write_store_removals(store));
    if (file_entry_exists(backup_path) && ::rename(backup_path.c_str(), store.backup_path().c_str()) != 0) {
      return std::unexpected(HistoryFullStoreError::system_call({errno, std::generic_category()}, "rename"));
    }
    if (!place_prepared_record(store)) {
      return std::unexpected(HistoryFullStoreError::system_call({errno, std::generic_category()}, "rename"));
    }
    store.prepared_left = false;
    return sync_folder(folder);
  }
  // The record goes first: a prepared safety copy alone tells nothing.
  const bool record_gone = RARARODAR_TRY(remove_file_if_present(record_path));
  const bool backup_gone = RARARODAR_TRY(remove_file_if_present(backup_path));
  if (record_gone || backup_gone) return sync_folder(folder);
  return {};
}

// Before the first rewrite drops the items the reader refused, the document as it was is kept aside.
[[nodiscard]] std::expected<void, HistoryFullStoreError> keep_rejected_items(HistoryFullStore& store) {
  if (!store.rejected_items_unkept || !store.unkept_document_bytes) return {};
  auto kept = RARARODAR_TRY(keep_rejected_items_copy(store.path, *store.unkept_document_bytes));
  store.rejected_items_unkept = false;
  store.unkept_document_bytes.reset();
  store.notices.push_back(store.path.filename().string() + ": some items could not be read and will be dropped at " +
                          "the next change; the document as it was is kept as " + kept);
  return {};
}

// Step 1 of every write: history.json is exactly what the store last read or wrote.
[[nodiscard]] std::expected<void, HistoryFullStoreError> check_unchanged(const HistoryFullStore& store) {
  auto unchanged = RARARODAR_TRY(history_file_holds(store.path, store.document, store.data_folder(),
                                                    &store.document_stamp, store.document_stamp_settle));
  if (!unchanged) return std::unexpected(HistoryFullStoreError::conflict());
  return {};
}

// Step 1 with recovery: a history.json that another program changed is taken in, and the items to write get
// the file's items the store never held; `held` keeps only the rows the store still holds then. Refused are only
// a file the store may not touch (a link) and a failed read.
[[nodiscard]] std::expected<std::vector<HistoryItem>, HistoryFullStoreError> settle_with_file(
    HistoryFullStore& store, std::vector<HistoryItem> items, std::vector<std::string>& held) {
  auto unchanged = check_unchanged(store);
  if (unchanged) return items;
  if (unchanged.error().kind != HistoryFullStoreErrorKind::Conflict) return std::unexpected(unchanged.error());
  return take_in_changed_document(store, std::move(items), held);
}

// Opening a large history frees on several threads what it parsed and set aside (tens of MB); the allocator
// would otherwise keep that for the process.
void hand_back_freed_memory() { malloc_trim(0); }

// A large document's text, just written and freed, leaves tens of MB of pages in the allocator; given back,
// they cost a page fault each at the next write, as fresh memory would.
void hand_back_after_large_write(const HistoryFullStore& store) {
  constexpr size_t kLargeDocumentBytes = size_t{8} << 20;
  if (store.document && store.document->size >= kLargeDocumentBytes) hand_back_freed_memory();
}

// After every write: a write refused for a link is reported once, and so is the first write that succeeds
// after it; a large document's text is handed back.
void note_write_outcome(HistoryFullStore& store, const std::expected<void, HistoryFullStoreError>& result) {
  if (result && store.writes_refused) {
    store.writes_refused = false;
    store.events.push_back({HistoryStoreEventKind::WritesResumed, store.path, {}, {}, 0, 0});
  } else if (!result) {
    note_link_refusal(store, result.error());
  }
}

// A change landed: its removals are the store's, and the rows it brought back are undone ones until removed again.
void keep_removal_change(HistoryFullStore& store, const HistoryRemovalChange& change) {
  store.removed_ids.apply(change);
  for (uint64_t key : change.restored) store.undone_ids.add_key(key);
  for (uint64_t key : change.removed) store.undone_ids.erase_key(key);
}

// The removals are kept once the document that lacks them is written; when that fails they wait for the next
// write. Until then the safety copy or the journal still tells them.
void save_removals(HistoryFullStore& store) {
  rewrite_removals_replaced(store);
  if (store.removed_ids.unsaved()) (void)write_store_removals(store);
}

[[nodiscard]] std::expected<void, HistoryFullStoreError> noted(HistoryFullStore& store,
                                                               std::expected<void, HistoryFullStoreError> result) {
  save_removals(store);
  hand_back_after_large_write(store);
  note_write_outcome(store, result);
  return result;
}

// The text that will be written, checked by the strict reader's rules. The items are checked as values:
// the writer's text reads back as the same values, so parsing it again would only repeat the work.
[[nodiscard]] std::expected<std::string, HistoryFullStoreError> serialize_checked(const std::vector<HistoryItem>& items,
                                                                                  size_t expected_bytes = 0) {
  auto bytes = RARARODAR_TRY(serialize_history_items(items, expected_bytes));
  if (bytes.size() > kHistoryDocumentMaxBytes || !check_history_items_strict(items)) {
    return std::unexpected(HistoryFullStoreError::invalid());
  }
  return bytes;
}

[[nodiscard]] std::expected<void, HistoryFullStoreError> prepare_folder(const fs::path& folder,
                                                                        const fs::path& data_folder) {
  RARARODAR_TRY(ensure_no_reparse_points(folder, data_folder));
  if (auto made = ensure_private_folder(folder); !made) {
    return std::unexpected(HistoryFullStoreError::io(made.error().code, describe(made.error())));
  }
  return ensure_no_reparse_points(folder, data_folder);
}

}  // namespace

std::set<std::string> image_references_of(const std::vector<HistoryItem>& items) {
  std::set<std::string> references;
  for (const auto& item : items) {
    // Anywhere in an item another program wrote.
    if (item.has_other_keys()) {
      collect_image_file_paths(item.json(), references);
      continue;
    }
    for (const auto* record : {item.original(), item.result()}) {
      if (record != nullptr && record->image_file_path()) references.insert(*record->image_file_path());
    }
  }
  return references;
}

std::expected<std::string, HistoryFullStoreError> serialize_history_items(const std::vector<HistoryItem>& items,
                                                                          size_t expected_bytes) {
  try {
    return write_json_pretty_array(items.size(), expected_bytes,
                                   [&items](size_t index) { return items[index].written(); });
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(HistoryFullStoreError::json(error.what()));
  }
}

const std::vector<uint64_t>& undo_row_ids(const HistoryFullStore& store) {
  static const std::vector<uint64_t> none;
  return store.undo_taken ? store.undo_taken->rows : none;
}

std::optional<std::pair<std::vector<HistoryItem>, uint64_t>> count_restorable_undo_items(
    const std::vector<HistoryItem>& items, std::optional<std::vector<HistoryItem>> undo) {
  if (!undo || undo->empty()) return std::nullopt;
  if (items.empty()) {
    auto count = undo->size();
    return std::make_pair(std::move(*undo), uint64_t{count});
  }
  std::set<std::optional<std::string>> current;
  for (const auto& item : items) current.insert(exact_id(item));
  uint64_t count = 0;
  for (const auto& item : *undo) {
    if (!current.contains(exact_id(item))) ++count;
  }
  if (count == 0) return std::nullopt;
  return std::make_pair(std::move(*undo), count);
}

bool compact_store_texts(HistoryFullStore& store, size_t most) {
  size_t compacted = compact_items_texts(store.items, most);
  if (compacted < most && store.undo_items) compacted += compact_items_texts(*store.undo_items, most - compacted);
  store.texts_to_compact = compacted == most;
  return store.texts_to_compact;
}

std::expected<HistoryFullStore, HistoryFullStoreError> open_history_full_store(
    const fs::path& path, uint64_t max_items, std::function<void(HistoryWriteStep)> step_observer) {
  if (!path.has_parent_path() || !path.has_filename()) return std::unexpected(HistoryFullStoreError::invalid());
  HistoryFullStore store;
  store.step_observer = std::move(step_observer);
  store.path = fs::absolute(path).lexically_normal();
  store.max_items = std::max<uint64_t>(max_items, 1);
  const fs::path folder = store.data_folder();
  store.images_dir = folder / "Images";
  store.ledger_dir = folder / "HistoryAssetLedger";

  auto document = RARARODAR_TRY(load_history_document(store.path));
  store.notices = std::move(document.notices);
  store.events = std::move(document.events);
  if (document.bytes) {
    // history.json is recognised by its size and digest; the bytes are let go.
    if (document.rejected == 0) store.reference_cache[store.path] = {std::string(), image_references_of(document.items), true};
    store.items = std::move(document.items);
    store.document = fingerprint_of(*document.bytes);
    store.document_rows = HistoryRowVersions(store.items);
    store.rejected_items_unkept = document.rejected > 0;
    if (store.rejected_items_unkept) store.unkept_document_bytes = std::move(document.bytes);
    if (auto kept = keep_rejected_items(store); !kept) {
      store.notices.push_back(store.path.filename().string() + ": some items could not be read, and a copy of the " +
                              "document could not be kept (" + describe(kept.error()) +
                              "); the history is not changed until it can be");
    }
  }

  // history.json is the truth, and only history.json.removed takes rows from it: the removals kept by earlier
  // runs, with those of a write that landed just before the process ended, and those the journal's records made.
  RARARODAR_TRY(read_history_removals(store.removals_path(), folder, store.removed_ids));
  store.removals_stamp = file_stamp_at(store.removals_path());
  if (auto decided = decide_prepared_write(store); !decided) {
    if (!decided.error().link.empty()) return std::unexpected(decided.error());
    store.notices.push_back(store.path.filename().string() + ": the record of the last write could not be put " +
                            "in place (" + describe(decided.error()) + "); the next change tries again");
  }
  if (std::error_code error; fs::exists(store.written_record_path(), error) &&
                             !fs::is_regular_file(fs::symlink_status(store.written_record_path(), error))) {
    store.notices.push_back(store.written_record_path().string() + " is not a file; the history is kept without " +
                            "the record of its writes until it is removed");
  }
  const TakenUpWrite last_write = RARARODAR_TRY(take_up_last_write(store));
  // Each start counts its removals writes on from at least the clock's microseconds, past every count an earlier
  // start left (none writes them once a microsecond): with the removals file and the record both lost, or another
  // folder's in place counting less, a record from before put back still reads as older than the removals since.
  const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  store.removed_ids.keep_generation_at_least(static_cast<uint64_t>(std::max<int64_t>(now.count(), 0)));
  bool changed_while_stopped = last_write.changed;
  std::optional<std::vector<std::string>> before_journal;
  if (std::error_code error; fs::exists(store.journal_path(), error)) before_journal = item_ids_of(store.items);
  // The record is of the last write also when another program changed history.json since, as long as the .bak that
  // write left is in place (a record put back older would name another): a journal of another document is older.
  replay_history_journal(store, last_write.history_is_write || last_write.backup_in_place,
                         last_write.changed && !store.document_written_here);
  // The rows the journal's records added are the store's own since history.json was written.
  std::unordered_set<std::string> journal_rows;
  std::vector<HistoryItem> journal_states;
  if (before_journal) {
    note_removed_items(store, *before_journal, store.items);
    std::ranges::copy_if(store.items, std::back_inserter(journal_states),
                         [&](const HistoryItem& item) { return !store.document_rows.holds(item); });
    const std::unordered_set<std::string> before(before_journal->begin(), before_journal->end());
    for (auto& id : item_ids_of(store.items)) {
      if (!before.contains(id)) journal_rows.insert(std::move(id));
    }
  }
  BackupTakenIn backup_read;
  bool copies_taken_in = take_in_copies_since(store, last_write, journal_rows, backup_read);

  auto undo_bytes = read_history_file_limited(store.undo_path(), folder);
  // A link is refused; an undo copy that is not one (too large, not a file, damaged) is no undo.
  if (!undo_bytes && (!undo_bytes.error().link.empty() || undo_bytes.error().kind != HistoryFullStoreErrorKind::Invalid)) {
    return std::unexpected(undo_bytes.error());
  }
  std::optional<std::vector<HistoryItem>> undo_items;
  if (undo_bytes && *undo_bytes) {
    if (auto read = read_lenient_items(store, store.undo_path(), **undo_bytes)) undo_items = std::move(*read);
  }
  const std::optional<DocumentFingerprint> undo_fingerprint =
      undo_items ? std::optional(fingerprint_of(**undo_bytes)) : std::nullopt;
  const bool undo_copy_recorded = undo_fingerprint && store.undo_taken && *undo_fingerprint == store.undo_taken->copy;
  if (undo_items && !undo_copy_recorded) {
    // The copies an undo copy the record does not name holds beyond the history.json in place (none was read, or
    // it is older than the delete or clear that wrote it): the delete saw every copy made before it, and with the
    // journal the .bak is only the document the journal began on. The rows it took are named removed and stay
    // out. Another program may have put back an older one: its states are no later ones than the record's.
    if (copies_taken_in && !store.undo_taken) {
      take_undo_states_of_older_backup(store, backup_read.taken, backup_read.held, *undo_items);
    }
    if (last_write.changed && !last_write.backup_in_place &&
        undo_copy_follows_record(store, last_write, *undo_items)) {
      copies_taken_in = take_later_states(store, *undo_items) || copies_taken_in;
    }
    const auto& history = last_write.replaced.empty() ? store.items : last_write.replaced;
    if (undo_copy_may_follow(history, *undo_items, store.removed_ids, {&journal_rows, &backup_read.taken})) {
      copies_taken_in = take_in_later_copy(store, last_write, *undo_items, false, journal_rows) || copies_taken_in;
    }
  }
  const bool removed_rows_found = drop_named_removals(store.removed_ids, store.items) > 0;
  // Trimmed once the removed rows are out, which would otherwise take the places of copies kept.
  if (copies_taken_in) trim_to_history_limit(store.items, store.max_items);
  changed_while_stopped = copies_taken_in || changed_while_stopped;
  for (auto& event : store.events) {
    if (event.kind == HistoryStoreEventKind::SetAsideAtOpen) event.kept_items = store.items.size();
  }

  // The safety copy is written at every change: a link there would refuse each of them.
  RARARODAR_TRY(ensure_no_reparse_points(store.backup_path(), folder));
  // An undo copy other than the one the record names (an older one put back) is none; without a record, the rows
  // history.json.removed names are the ones it may bring back. Either is looked at once: the next write's record
  // names it, with the rows its undo may bring, so that later starts take nothing more from it.
  std::optional<HistoryUndoTaken> looked_at;
  if (undo_items && !undo_copy_recorded) looked_at = HistoryUndoTaken{*undo_fingerprint, {}};
  if (undo_items && store.undo_taken && !undo_copy_recorded) undo_items.reset();
  if (!undo_items) store.undo_taken.reset();
  if (undo_items) {
    // An undo brings back the rows its delete or clear took, as the record names them; without it, rows the store
    // removed, which history.json.removed names. Any other row of the undo copy (one trimmed since, one put in
    // place from another folder) is not this undo's to bring.
    const auto held = item_ids_of(store.items);
    const std::set<std::string> held_ids(held.begin(), held.end());
    std::erase_if(*undo_items, [&](const HistoryItem& item) {
      return item.id() && !held_ids.contains(ascii_lowercase(*item.id())) && !undo_may_bring(store, *item.id());
    });
    if (looked_at) looked_at = taken_by(**undo_bytes, *undo_items, store.items);
    if (auto restorable = count_restorable_undo_items(store.items, std::move(undo_items))) {
      store.undo_items = std::move(restorable->first);
      store.undo_count = restorable->second;
    }
  }
  if (looked_at) store.undo_taken = std::move(looked_at);
  // Known once the copies are taken in, which judge a row by the states history.json's writes gave it.
  for (const auto& item : journal_states) store.document_rows.add_held(item);
  save_removals(store);

  RARARODAR_TRY(prepare_folder(store.images_dir, folder));
  RARARODAR_TRY(prepare_folder(store.ledger_dir, folder));
  // After the link checks: only the store's own folders are swept.
  sweep_history_temporary_files(store.path, store.ledger_dir);
  if (changed_while_stopped || removed_rows_found) {
    // Taken in now, so that what the history shows from the start is what history.json holds.
    if (auto merged = write_document(store, store.items); !merged) {
      store.notices.push_back(store.path.filename().string() + " was changed while the program was stopped, and " +
                              "could not be saved again with the program's items (" + describe(merged.error()) +
                              "); the next change tries again");
    }
  }
  auto findings = RARARODAR_TRY(reconcile_history_assets(store));
  store.notices.insert(store.notices.end(), findings.begin(), findings.end());
  hand_back_freed_memory();
  return store;
}

void note_link_refusal(HistoryFullStore& store, const HistoryFullStoreError& error) {
  if (error.link.empty() || store.writes_refused) return;
  store.writes_refused = true;
  store.events.push_back({HistoryStoreEventKind::LinkRefused, error.link, {}, {}, 0, 0});
}

namespace {

// How the write's safety copy was prepared beside the .bak in place (history_written_record.h).
struct PreparedBackup {
  bool linked = false;  // history.json itself, by a link, without copying its bytes
};

// The safety copy of the write, history.json as it is now (the new bytes when there is no history.json yet),
// prepared as history.json.bak.prepared; the .bak in place is not touched. A history.json that the store wrote or
// read is linked, without copying its bytes; where that is not done, and for a first write, the bytes are copied
// (history.json's read again, and checked against what the store knows of it).
[[nodiscard]] std::expected<PreparedBackup, HistoryFullStoreError> prepare_backup(const HistoryFullStore& store,
                                                                                  const std::string& new_bytes) {
  const fs::path backup = store.prepared_backup_path();
  const fs::path root = store.data_folder();
  RARARODAR_TRY(ensure_no_reparse_points(store.backup_path(), root));
  RARARODAR_TRY(ensure_no_reparse_points(backup, root));
  if (store.document) {
    if (auto swapped = link_document_as_backup(store.path, backup)) {
      drop_old_backup(*swapped);
      return PreparedBackup{true};
    }
  }
  std::optional<std::string> current;
  if (store.document) {
    auto read = RARARODAR_TRY(read_history_file_limited(store.path, root));
    // Changed since the check: the write is refused as one met during the write.
    if (!read || fingerprint_of(*read) != *store.document) {
      return std::unexpected(restored(HistoryFullStoreErrorKind::ConflictDuringWrite, true));
    }
    current = std::move(read);
  }
  const std::string& backup_bytes = current ? *current : new_bytes;
  RARARODAR_TRY(write_store_file(backup, backup_bytes, root));
  return PreparedBackup{false};
}

// A write that does not go on leaves the .bak and the record in place as they were: its prepared ones go, the
// record first. True when they are gone.
bool drop_prepared_files(const HistoryFullStore& store) {
  const bool record_gone = remove_file_if_present(store.prepared_record_path()).has_value();
  const bool backup_gone = remove_file_if_present(store.prepared_backup_path()).has_value();
  return record_gone && backup_gone;
}

// The write landed: its safety copy and record take their places, its removals kept between them, so that an
// opening that still finds the record prepared keeps them too. A step that fails leaves the prepared files for the
// next write (or opening) to put in place.
void place_prepared_files(HistoryFullStore& store) {
  const fs::path root = store.data_folder();
  bool placed = true;
  if (file_entry_exists(store.prepared_backup_path())) {
    placed = ::rename(store.prepared_backup_path().c_str(), store.backup_path().c_str()) == 0;
  }
  if (placed && store.removed_ids.unsaved()) placed = write_store_removals(store).has_value();
  if (placed && file_entry_exists(store.prepared_record_path())) placed = place_prepared_record(store);
  placed = placed && sync_folder(root).has_value();
  store.prepared_left = !placed;
}

[[nodiscard]] std::expected<void, HistoryFullStoreError> place_prepared_files_left(HistoryFullStore& store) {
  if (!store.prepared_left) return {};
  place_prepared_files(store);
  if (store.prepared_left) {
    return std::unexpected(write_failed(true, 0, std::error_code(EIO, std::generic_category()),
                                        "the record of the last write could not be put in place"));
  }
  return {};
}

// history.json was replaced by the store's writing of items naming `references`: the old one is the .bak.
void note_document_written(HistoryFullStore& store, std::set<std::string> references,
                           const DocumentFingerprint& written_fingerprint, HistoryRowVersions rows) {
  store.document_rows = std::move(rows);
  const fs::path backup = store.backup_path();
  CachedImageReferences written{std::string(), std::move(references), true};
  if (auto current_entry = store.reference_cache.find(store.path);
      store.document && current_entry != store.reference_cache.end()) {
    CachedImageReferences previous = current_entry->second;
    // The digest lets reconciliation know the .bak without parsing it again.
    previous.digest = fingerprint_text(*store.document);
    previous.of_store_bytes = false;
    store.reference_cache[backup] = std::move(previous);
  } else if (!store.document) {
    store.reference_cache[backup] = {fingerprint_text(written_fingerprint), written.references, false};
  }
  store.reference_cache[store.path] = std::move(written);
  store.document = written_fingerprint;
  store.document_written_here = true;
  note_written_document(store.written_documents, written_fingerprint);
}

// A file replaced by an exchange is the one last checked when it is the same file with the same bytes: the
// exchange itself changes its change time.
bool same_file_as_checked(const std::optional<FileStamp>& replaced, const std::optional<FileStamp>& checked) {
  return replaced && checked && replaced->device == checked->device && replaced->inode == checked->inode &&
         replaced->size == checked->size && replaced->modified_ns == checked->modified_ns;
}

// history.json replaced by the prepared document through an exchange, so that a write another program made after
// the last check (`checked_stamp`), which a rename would replace unseen, is found in the file replaced. That write
// is put back at once, unread, and the write is refused as one met during the write, to be taken in by the next
// attempt; the caller puts the .bak back.
[[nodiscard]] std::expected<void, HistoryFullStoreError> put_document_in_place(const HistoryFullStore& store,
                                                                               PreparedFile& file,
                                                                               const std::optional<FileStamp>& checked_stamp) {
  store.reached(HistoryWriteStep::DocumentChecked);
  auto replaced = exchange_prepared_file_into_place(file);
  if (!replaced) return std::unexpected(write_failed(false, 2, replaced.error()));
  // Nothing was replaced, or the file system cannot exchange names (and a rename was made).
  if (!*replaced) return {};
  const fs::path& old = **replaced;
  if (same_file_as_checked(file_stamp_at(old), checked_stamp)) {
    ::unlink(old.c_str());
    return {};
  }
  if (::rename(old.c_str(), store.path.c_str()) != 0) {
    return std::unexpected(write_failed(false, 2, std::error_code(errno, std::generic_category()),
                                          "rename " + store.path.string()));
  }
  (void)sync_folder(store.data_folder());
  return std::unexpected(HistoryFullStoreError::of(HistoryFullStoreErrorKind::ConflictDuringWrite));
}

// The record of the write prepared, then the document in place; should either fail, the prepared files go
// (`drop_prepared`).
[[nodiscard]] std::expected<void, HistoryFullStoreError> put_recorded_document_in_place(
    const HistoryFullStore& store, PreparedFile& file, const std::string& record,
    const std::optional<FileStamp>& checked_stamp, const std::function<bool()>& drop_prepared) {
  if (auto recorded = write_store_file(store.prepared_record_path(), record, store.data_folder()); !recorded) {
    auto error = recorded.error();
    error.backup_restored = drop_prepared();
    return std::unexpected(std::move(error));
  }
  if (auto placed = put_document_in_place(store, file, checked_stamp); !placed) {
    const bool dropped = drop_prepared();
    if (placed.error().kind == HistoryFullStoreErrorKind::ConflictDuringWrite) {
      return std::unexpected(restored(HistoryFullStoreErrorKind::ConflictDuringWrite, dropped));
    }
    return std::unexpected(write_failed(dropped, 2, placed.error()));
  }
  return {};
}

// The steps after the check of history.json: `new_items` written with their safety copy and record prepared
// beside the ones in place, history.json exchanged for them (the one commit point), and on success the new
// document and `removals` kept (the items themselves are left to the caller).
[[nodiscard]] std::expected<void, HistoryFullStoreError> write_settled_items(
    HistoryFullStore& store, const std::vector<HistoryItem>& new_items, const HistoryRemovalChange& removals) {
  RARARODAR_TRY(keep_rejected_items(store));
  RARARODAR_TRY(place_prepared_files_left(store));
  // Before the record names the count of writes the removals leave.
  rewrite_removals_replaced(store);
  // A change adds or drops a few items: the text is about as long as the one it replaces.
  const size_t expected_bytes = store.document ? store.document->size + (1 << 20) : 0;
  auto bytes = RARARODAR_TRY(serialize_checked(new_items, expected_bytes));
  HistoryRowVersions rows = store.document_rows.then(new_items, {}, undo_row_ids(store));
  // Without a history.json the safety copy is the new document itself.
  nlohmann::json record_rows =
      written_record_rows(new_items, store.document ? store.document_rows : rows, rows, removals,
                          store.written_documents, store.undone_ids, store.undo_taken,
                          removals.empty() ? store.removed_ids.generation_when_saved()
                                           : store.removed_ids.generation() + 1);
  // Hashed beside the writing, which waits for the disk far longer.
  auto hashing = std::async(std::launch::async, [&bytes] { return fingerprint_of(bytes); });
  std::optional<DocumentFingerprint> hashed;
  auto new_fingerprint = [&]() -> const DocumentFingerprint& {
    if (!hashed) hashed = hashing.get();
    return *hashed;
  };

  const fs::path root = store.data_folder();
  auto backup = RARARODAR_TRY(prepare_backup(store, bytes));
  store.reached(HistoryWriteStep::BackupWritten);

  auto drop_prepared = [&] { return drop_prepared_files(store); };
  const DocumentFingerprint backup_fingerprint = store.document ? *store.document : new_fingerprint();
  if (!backup.linked) {
    // These exact bytes were accepted before (read at opening or checked when written), so equal bytes
    // also pass the lenient reader.
    auto read_back = history_file_holds(store.prepared_backup_path(), backup_fingerprint, root);
    if (!read_back || !*read_back) {
      return std::unexpected(restored(HistoryFullStoreErrorKind::WriteFailed, drop_prepared(), 0));
    }
  }
  // Taken before the check: a write after it, even one of the same bytes, shows in the stamp.
  const std::optional<FileStamp> checked_stamp = file_stamp_at(store.path);
  auto current = history_file_holds(store.path, store.document, root);
  if (!current) return std::unexpected(write_failed(drop_prepared(), 1, current.error()));
  if (!*current) return std::unexpected(restored(HistoryFullStoreErrorKind::ConflictDuringWrite, drop_prepared()));
  auto prepared = prepare_file_atomically(store.path, bytes, root);
  if (!prepared) return std::unexpected(write_failed(drop_prepared(), 2, prepared.error()));
  store.reached(HistoryWriteStep::DocumentPrepared);
  // Writing and flushing the new bytes takes a while: a file another program wrote meanwhile is taken in by the
  // caller before the write goes again; one written after this check is found by the exchange below.
  if (file_stamp_at(store.path) != checked_stamp) {
    return std::unexpected(restored(HistoryFullStoreErrorKind::ConflictDuringWrite, drop_prepared()));
  }
  RARARODAR_TRY(put_recorded_document_in_place(
      store, *prepared,
      written_record_bytes(root, new_fingerprint(), backup_fingerprint, std::move(record_rows),
                           held_journal_fingerprint(store)),
      checked_stamp, drop_prepared));
  keep_removal_change(store, removals);
  place_prepared_files(store);
  store.reached(HistoryWriteStep::DocumentWritten);
  note_document_written(store, image_references_of(new_items), new_fingerprint(), std::move(rows));
  store.backup_is_document = backup_fingerprint == new_fingerprint();
  // history.json now holds every item the journal's records gave.
  end_history_journal(store);
  return {};
}

// How many times a write goes again after another program wrote history.json while it was under way.
constexpr int kWriteAttempts = 3;

bool changed_during_write(const std::expected<void, HistoryFullStoreError>& written) {
  return !written && written.error().kind == HistoryFullStoreErrorKind::ConflictDuringWrite;
}

// `held` are the Ids of the rows the store held before the change (item_ids_of): only those of them the write
// drops are its removals, never rows that first came in a file another program wrote. `trims`: the items may run
// over the item limit, and are trimmed to it only after the file is taken in.
[[nodiscard]] std::expected<void, HistoryFullStoreError> write_held_document(HistoryFullStore& store,
                                                                             std::vector<HistoryItem> items,
                                                                             std::vector<std::string> held,
                                                                             bool trims = false) {
  for (int attempt = 1;; ++attempt) {
    auto settled = RARARODAR_TRY(settle_with_file(store, std::move(items), held));
    // Kept whole for an attempt that meets the file changed again.
    std::vector<HistoryItem> untrimmed;
    if (trims) {
      untrimmed = settled;
      trim_to_history_limit(settled, store.max_items);
    }
    auto written = write_settled_items(store, settled, removal_change(store.removed_ids, held, settled));
    if (written) {
      store.items = std::move(settled);
      store.texts_to_compact = true;
      return {};
    }
    if (!changed_during_write(written) || attempt == kWriteAttempts) return written;
    // The next attempt finds the file changed and takes it in first.
    items = trims ? std::move(untrimmed) : std::move(settled);
  }
}

[[nodiscard]] std::expected<void, HistoryFullStoreError> write_document_once(HistoryFullStore& store,
                                                                             std::vector<HistoryItem> items) {
  return write_held_document(store, std::move(items), item_ids_of(store.items));
}

[[nodiscard]] std::expected<void, HistoryFullStoreError> write_edited_items_once(HistoryFullStore& store,
                                                                                 HistoryItemEdits& edits) {
  auto unchanged = check_unchanged(store);
  if (unchanged || unchanged.error().kind != HistoryFullStoreErrorKind::Conflict) {
    // A journal that cannot take the change is ended by the rewrite below.
    if (unchanged && journal_can_take(store, edits) && append_journal_record(store, edits)) {
      keep_removal_change(store, removal_change(store.removed_ids, edits));
      for (const auto& change : edits.changes()) {
        if (change.inserted != nullptr) store.document_rows.add_held(*change.inserted);
      }
      edits.keep();
      return {};
    }
    auto written = unchanged ? write_settled_items(store, store.items, removal_change(store.removed_ids, edits))
                             : unchanged;
    if (written) {
      edits.keep();
      return written;
    }
    if (!changed_during_write(written)) {
      edits.undo();
      return written;
    }
  }
  // Taking the file in needs the items as they were beside the changed ones: only here are they copied. The rows the
  // change trimmed go back in their places: the merged list is trimmed again, and the file may have dropped others.
  std::vector<HistoryItem> changed = store.items;
  edits.undo();
  changed = merge_missing_items(changed, store.items).first;
  return write_document_once(store, std::move(changed));
}

[[nodiscard]] std::expected<void, HistoryFullStoreError> commit_with_undo_once(HistoryFullStore& store,
                                                                               std::vector<HistoryItem> items,
                                                                               std::vector<HistoryItem> undo_items,
                                                                               uint64_t undo_count) {
  auto held = item_ids_of(store.items);
  auto settled = RARARODAR_TRY(settle_with_file(store, std::move(items), held));
  std::vector<HistoryItem> new_items = std::move(settled);
  const fs::path undo = store.undo_path();
  const fs::path root = store.data_folder();
  auto previous = RARARODAR_TRY(read_history_file_limited(undo, root));
  auto undo_bytes = RARARODAR_TRY(serialize_checked(undo_items));
  RARARODAR_TRY(write_store_file(undo, undo_bytes, root));
  // Named in the write's record, with the versions of the rows taken, which an older copy written back meets.
  auto previous_taken = std::exchange(store.undo_taken, taken_by(undo_bytes, undo_items, new_items));
  if (auto written = write_held_document(store, std::move(new_items), std::move(held)); !written) {
    restore_file_bytes(undo, previous, root);
    store.undo_taken = std::move(previous_taken);
    return written;
  }
  store.reference_cache[undo] = {fingerprint_text(fingerprint_of(undo_bytes)), image_references_of(undo_items)};
  store.undo_items = std::move(undo_items);
  store.texts_to_compact = true;
  store.undo_count = undo_count;
  return {};
}

[[nodiscard]] std::expected<void, HistoryFullStoreError> finish_journal_rewrite_once(HistoryFullStore& store,
                                                                                     HistoryJournalRewrite& rewrite) {
  if (!rewrite.file || !store.document || *store.document != rewrite.from || !store.journal ||
      store.journal->generation != rewrite.journal.generation ||
      store.journal->document != fingerprint_text(rewrite.from) || store.journal->records < rewrite.journal.records) {
    return std::unexpected(HistoryFullStoreError::conflict());
  }
  const size_t records_end = store.journal->bytes;
  RARARODAR_TRY(place_prepared_files_left(store));
  RARARODAR_TRY(mark_journal_rewrite(store, rewrite.written, rewrite.journal.records));
  const fs::path root = store.data_folder();
  auto backup = RARARODAR_TRY(prepare_backup(store, std::string()));
  store.reached(HistoryWriteStep::BackupWritten);
  auto drop_prepared = [&] { return drop_prepared_files(store); };
  if (!backup.linked) {
    auto read_back = history_file_holds(store.prepared_backup_path(), *store.document, root);
    if (!read_back || !*read_back) {
      return std::unexpected(restored(HistoryFullStoreErrorKind::WriteFailed, drop_prepared(), 0));
    }
  }
  const std::optional<FileStamp> checked_stamp = file_stamp_at(store.path);
  auto current = history_file_holds(store.path, store.document, root);
  if (!current) return std::unexpected(write_failed(drop_prepared(), 1, current.error()));
  if (!*current) return std::unexpected(restored(HistoryFullStoreErrorKind::ConflictDuringWrite, drop_prepared()));
  RARARODAR_TRY(put_recorded_document_in_place(store, *rewrite.file, rewrite.record, checked_stamp, drop_prepared));
  place_prepared_files(store);
  store.reached(HistoryWriteStep::DocumentWritten);
  note_document_written(store, std::move(rewrite.references), rewrite.written, std::move(rewrite.rows));
  store.backup_is_document = false;
  rebase_history_journal(store, rewrite.journal, records_end);
  return {};
}

}  // namespace

std::expected<void, HistoryFullStoreError> write_document(HistoryFullStore& store, std::vector<HistoryItem> new_items) {
  return noted(store, write_document_once(store, std::move(new_items)));
}

std::expected<void, HistoryFullStoreError> write_document_within_limit(HistoryFullStore& store,
                                                                      std::vector<HistoryItem> new_items) {
  auto held = item_ids_of(store.items);
  return noted(store, write_held_document(store, std::move(new_items), std::move(held), true));
}

std::expected<void, HistoryFullStoreError> write_edited_items(HistoryFullStore& store, HistoryItemEdits& edits) {
  return noted(store, write_edited_items_once(store, edits));
}

std::expected<void, HistoryFullStoreError> fold_history_journal(HistoryFullStore& store) {
  if (!history_journal_pending(store)) return {};
  HistoryItemEdits none(store.items);
  return write_edited_items(store, none);
}

std::optional<HistoryJournalRewrite> begin_journal_rewrite(const HistoryFullStore& store) {
  if (!history_journal_pending(store) || !store.document || store.rejected_items_unkept ||
      store.journal->document != fingerprint_text(*store.document)) {
    return std::nullopt;
  }
  HistoryJournalRewrite rewrite{.path = store.path,
                                .data_folder = store.data_folder(),
                                .item_count = store.items.size(),
                                .from = *store.document,
                                .journal = *store.journal,
                                .expected_bytes = known_document_bytes(store) + (1 << 20),
                                .replaced_rows = store.document_rows,
                                .written_documents = store.written_documents,
                                .undone_ids = store.undone_ids,
                                .undo_taken = store.undo_taken,
                                .removals_generation = store.removed_ids.generation_when_saved()};
  rewrite.items.reserve(rewrite.item_count);
  return rewrite;
}

bool take_journal_rewrite_items(const HistoryFullStore& store, HistoryJournalRewrite& rewrite, size_t most) {
  // Every change the store keeps is a record in the journal or a new history.json; a change that failed was
  // undone. So items unchanged since the rewrite began are the ones its record count names.
  const bool unchanged = store.document && *store.document == rewrite.from && store.journal &&
                         store.journal->generation == rewrite.journal.generation &&
                         store.journal->document == rewrite.journal.document &&
                         store.journal->bytes == rewrite.journal.bytes &&
                         store.journal->records == rewrite.journal.records && store.items.size() == rewrite.item_count;
  if (!unchanged) return false;
  const size_t from = rewrite.items.size();
  const size_t to = from + std::min(most, rewrite.item_count - from);
  rewrite.items.insert(rewrite.items.end(), store.items.begin() + static_cast<std::ptrdiff_t>(from),
                       store.items.begin() + static_cast<std::ptrdiff_t>(to));
  return true;
}

std::expected<void, HistoryFullStoreError> write_journal_rewrite(HistoryJournalRewrite& rewrite) {
  if (!rewrite.items_taken()) return std::unexpected(HistoryFullStoreError::invalid());
  std::expected<void, HistoryFullStoreError> result;
  {
    auto bytes = RARARODAR_TRY(serialize_checked(rewrite.items, rewrite.expected_bytes));
    auto hashing = std::async(std::launch::async, [&bytes] { return fingerprint_of(bytes); });
    rewrite.references = image_references_of(rewrite.items);
    const std::vector<uint64_t> undo_rows = rewrite.undo_taken ? rewrite.undo_taken->rows : std::vector<uint64_t>();
    rewrite.rows = rewrite.replaced_rows.then(rewrite.items, {}, undo_rows);
    nlohmann::json record_rows =
        written_record_rows(rewrite.items, rewrite.replaced_rows, rewrite.rows, {}, rewrite.written_documents,
                            rewrite.undone_ids, rewrite.undo_taken, rewrite.removals_generation);
    std::vector<HistoryItem>().swap(rewrite.items);
    auto prepared = prepare_file_atomically(rewrite.path, bytes, rewrite.data_folder);
    rewrite.written = hashing.get();
    rewrite.record = written_record_bytes(rewrite.data_folder, rewrite.written, rewrite.from, std::move(record_rows));
    if (prepared) {
      rewrite.file.emplace(std::move(*prepared));
    } else {
      result = std::unexpected(atomic_write_error(prepared.error()));
    }
  }
  // The items and their text are let go here, not under the lock.
  hand_back_freed_memory();
  return result;
}

std::expected<void, HistoryFullStoreError> finish_journal_rewrite(HistoryFullStore& store,
                                                                  HistoryJournalRewrite& rewrite) {
  auto finished = finish_journal_rewrite_once(store, rewrite);
  // Its text was let go before the lock was taken: nothing large is left to hand back here.
  note_write_outcome(store, finished);
  return finished;
}

std::expected<void, HistoryFullStoreError> commit_with_undo(HistoryFullStore& store, std::vector<HistoryItem> new_items,
                                                            std::vector<HistoryItem> undo_items, uint64_t undo_count) {
  return noted(store, commit_with_undo_once(store, std::move(new_items), std::move(undo_items), undo_count));
}

}  // namespace rararodar
