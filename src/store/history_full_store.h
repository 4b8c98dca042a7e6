#pragma once

#include "common/atomic_file.h"
#include "store/history_document.h"
#include "store/history_files.h"
#include "store/history_full_store_error.h"
#include "store/history_item_edits.h"
#include "store/history_removed_ids.h"
#include "store/history_row_versions.h"
#include "store/history_written_record.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rararodar {

// Points between the steps of a write at which a test may stop the process (or change files) to check
// that the store recovers; nothing in the program observes them.
enum class HistoryWriteStep {
  LedgerPrepared,     // ledger written as Prepared, nothing in Images yet
  TempFileWritten,    // temporary file flushed, asset not yet in place
  AssetMoved,         // asset in place, ledger still Prepared
  AssetPublished,     // ledger set to AssetPublished
  BackupWritten,      // history.json.bak replaced, history.json not yet
  DocumentPrepared,   // the new history.json written and flushed beside it, not yet renamed into place
  DocumentChecked,    // history.json checked for the last time; it is replaced next
  DocumentWritten,    // history.json replaced, ledgers not yet DocumentCommitted (a journal not yet rebased)
  LedgerCommitted,    // one pending ledger set to DocumentCommitted
};

// What the store did or met on its own while the program ran, for the user; the caller takes them.
enum class HistoryStoreEventKind : uint8_t {
  ChangedFileMerged,    // history.json was changed by another program: its items and the store's were kept
  DamagedFileSetAside,  // history.json was made unreadable by another program: set aside, the store's items kept
  LinkRefused,          // a write was refused: `path` is a symbolic link
  WritesResumed,        // a write succeeded again after a refusal
  CopyTooLarge,         // a copy was not kept: history.json cannot hold it even beside the pinned items alone
  PinnedItemsFull,      // a copy was not kept: the pinned items fill the item limit
  SetAsideAtOpen,       // opening found `path` unreadable and set it aside
};

struct HistoryStoreEvent {
  HistoryStoreEventKind kind;
  std::filesystem::path path;  // LinkRefused: the link
  std::string damage;          // DamagedFileSetAside, SetAsideAtOpen: what is wrong with the file
  std::string aside_name;      // DamagedFileSetAside, SetAsideAtOpen: the name it has now
  // ChangedFileMerged: the store's items that the file lacked, kept. SetAsideAtOpen: the items the history
  // opened with.
  size_t kept_items = 0;
  // ChangedFileMerged: the file's items that the store lacked, taken in. SetAsideAtOpen: those of them that came
  // from the safety copy opened in place of history.json.
  size_t taken_items = 0;
  // ChangedFileMerged: the store's items that the file lacked although it was made after them, removed.
  size_t removed_items = 0;
};

// The clipboard history on disk: history.json, its safety copy .bak, the undo copy .undo, the image
// assets in Images and their ledgers in HistoryAssetLedger, all beside history.json. Items are kept in
// memory with the size and digest of history.json as last read or written; a file changed by someone else is
// never overwritten. Every call comes with the history state lock of SharedHistory held.
// The image references found in one of the document files, with the digest of the bytes they came from.
// For history.json the digest may be empty while the references describe the store's own bytes
// (`of_store_bytes`): those are compared as they are.
struct CachedImageReferences {
  std::string digest;
  std::set<std::string> references;
  bool of_store_bytes = false;
};

// A history.json of at least this size takes changes that add or drop no image through the journal beside it
// (history_journal.h); a smaller one is rewritten at every change, which takes about as long as a journal
// record's flush. A few MB rewritten whole already keep a copy waiting for hundreds of ms.
inline constexpr size_t kHistoryJournalFromBytes = size_t{256} << 10;

// The journal's records since history.json was last written.
struct HistoryJournalState {
  std::string document;    // fingerprint text of the history.json they apply to; empty: none may be added
  size_t bytes = 0;        // the journal file's length as written
  size_t records = 0;
  size_t added_bytes = 0;  // written size of the items they inserted
  // Which journal of the store's this is: a rewrite tells the one it took its items from from a later one begun
  // on a document of the same bytes.
  uint64_t generation = 0;
};

struct HistoryFullStore {
  std::filesystem::path path;
  std::filesystem::path images_dir;
  std::filesystem::path ledger_dir;
  std::vector<HistoryItem> items;
  // history.json as last read or written; none when there was none.
  std::optional<DocumentFingerprint> document;
  // `document` is this store's own writing of `items`: its size is the written size of the items.
  bool document_written_here = false;
  // The rows of `document` as read or written, which a merge with a history.json another program changed compares
  // the rows of both against.
  HistoryRowVersions document_rows;
  std::optional<std::vector<HistoryItem>> undo_items;
  uint64_t undo_count = 0;
  // The rows of `undo_items` the delete or clear took: the undo brings back only these, and their versions are
  // kept until it does. None when not known (the undo copy found at opening without its record): the rows
  // history.json.removed names.
  std::optional<HistoryUndoTaken> undo_taken;
  std::function<void(HistoryWriteStep)> step_observer;
  // What opening found and did (a damaged file set aside, items that could not be read, damaged images),
  // one line each, for the user.
  std::vector<std::string> notices;
  // The document holds items the reader refused and no copy of it is kept yet: no rewrite until there is.
  bool rejected_items_unkept = false;
  // The document's bytes, held only while `rejected_items_unkept`: they become that copy.
  std::optional<std::string> unkept_document_bytes;
  // Taken by the caller after each operation.
  std::vector<HistoryStoreEvent> events;
  // The last write was refused for a link (LinkRefused was reported, WritesResumed is due).
  bool writes_refused = false;
  // history.json as last found to hold `document`: a write checks the bytes again only once the file's stamp
  // changed.
  mutable std::optional<VerifiedFileStamp> document_stamp;
  std::chrono::milliseconds document_stamp_settle = kFileStampSettle;
  // Reconciliation parses a document file again only when its bytes differ from what the store last
  // read or wrote there.
  mutable std::map<std::filesystem::path, CachedImageReferences> reference_cache;
  // Changes held in the journal and not yet in history.json; none when history.json holds every item.
  std::optional<HistoryJournalState> journal;
  uint64_t journals_begun = 0;
  // history.json.bak holds the bytes of `document` itself (the first write's safety copy is its own document): a
  // journal begun on it says so, for the .bak then tells nothing of a rewrite that took its records in.
  bool backup_is_document = false;
  size_t journal_from_bytes = kHistoryJournalFromBytes;
  // The MaxHistoryItems setting: the list written after taking in a changed history.json is trimmed to it.
  uint64_t max_items = kHistoryMaxItems;
  // The fingerprint texts of the latest documents the store wrote, oldest first: history.json found to be one of
  // them is an older copy written back, which tells nothing of removals made elsewhere.
  std::deque<std::string> written_documents;
  // The prepared record and safety copy of a write that landed could not take their places: the next write
  // puts them there first, and is refused while that fails, so that it never drops them.
  bool prepared_left = false;
  // What the store removed, kept in removals_path() after each write, so that a changed history.json taken in
  // does not bring it back, also after a restart.
  RemovedItemIds removed_ids;
  // history.json.removed as the store last read or wrote it: another stamp is another program's file.
  std::optional<FileStamp> removals_stamp;
  // The removed rows the store brought back (an undo), kept in the record: a history.json written between their
  // removal and the undo lacks them, which tells nothing of a removal elsewhere.
  RemovedItemIds undone_ids;
  // The items or undo items may hold long texts as strings, as read from a file (compact_item_text.h); a copy
  // is compacted as it is appended.
  bool texts_to_compact = true;

  // The folder of history.json: links are refused from here down.
  std::filesystem::path data_folder() const { return path.parent_path(); }
  std::filesystem::path backup_path() const { return path.string() + ".bak"; }
  std::filesystem::path undo_path() const { return path.string() + ".undo"; }
  std::filesystem::path journal_path() const { return path.string() + ".journal"; }
  std::filesystem::path removals_path() const { return path.string() + ".removed"; }
  std::filesystem::path written_record_path() const { return path.string() + ".written"; }
  std::filesystem::path prepared_record_path() const { return path.string() + ".written.prepared"; }
  std::filesystem::path prepared_backup_path() const { return path.string() + ".bak.prepared"; }
  void reached(HistoryWriteStep step) const {
    if (step_observer) step_observer(step);
  }
};

// `max_items` is the MaxHistoryItems setting: a history.json changed while the program was stopped is taken in
// within it. `step_observer` sees the steps of the opening's own write, as HistoryFullStore::step_observer does.
[[nodiscard]] std::expected<HistoryFullStore, HistoryFullStoreError> open_history_full_store(
    const std::filesystem::path& path, uint64_t max_items = kHistoryMaxItems,
    std::function<void(HistoryWriteStep)> step_observer = {});

// Compacts the long texts of at most `most` more items (the items, then the undo items); false once none is left.
// Opening leaves them as read, so that the history is there at once; the shared history compacts them in parts.
bool compact_store_texts(HistoryFullStore& store, size_t most);

// Replaces history.json with `new_items` through the safety copy; on success the store holds them. A file
// changed by another program is taken in first (take_in_changed_document), never overwritten unread; one
// changed while the write is under way, up to the moment of the rename, is taken in and the write goes again
// (a few times at most).
[[nodiscard]] std::expected<void, HistoryFullStoreError> write_document(HistoryFullStore& store,
                                                                        std::vector<HistoryItem> new_items);

// As write_document, for items that may run over the item limit (an undo brings rows back): they are trimmed to
// `store.max_items` once a history.json changed elsewhere is taken in, so that the rows that file dropped make room
// first and no row the limit no longer asks for is pushed out.
[[nodiscard]] std::expected<void, HistoryFullStoreError> write_document_within_limit(HistoryFullStore& store,
                                                                                     std::vector<HistoryItem> new_items);

// As write_document, for a change made to the store's own items in place through `edits`. On failure the edits
// are undone and the store holds its items as before; only a file changed by another program, once taken in,
// leaves the store holding what it took in, as write_document does. On success the edits are kept.
[[nodiscard]] std::expected<void, HistoryFullStoreError> write_edited_items(HistoryFullStore& store, HistoryItemEdits& edits);

// Rewrites history.json with the changes the journal holds (none: nothing is done); the journal then goes.
[[nodiscard]] std::expected<void, HistoryFullStoreError> fold_history_journal(HistoryFullStore& store);

// fold_history_journal in steps, so that a change made during the long one goes to the journal instead of
// waiting for it: the items taken (a part at a time, each under the history state lock), their document written
// and flushed beside history.json (without the lock), then put in place with the journal rebased onto it (under
// the lock again). The journal names the new document before it is put in place, so that the changes made
// meanwhile are replayed onto it should the process die before the rebase.
struct HistoryJournalRewrite {
  std::filesystem::path path;
  std::filesystem::path data_folder;
  std::vector<HistoryItem> items;  // taken so far; given up once written
  size_t item_count = 0;
  DocumentFingerprint from;     // history.json when the items were taken
  HistoryJournalState journal;  // the journal then
  size_t expected_bytes = 0;
  std::optional<PreparedFile> file;
  DocumentFingerprint written;
  std::set<std::string> references;
  HistoryRowVersions rows;
  HistoryRowVersions replaced_rows;  // of `from`
  std::deque<std::string> written_documents;  // the store's when the items were taken
  RemovedItemIds undone_ids;                  // the same
  std::optional<HistoryUndoTaken> undo_taken;  // the same
  uint64_t removals_generation = 0;            // the same (RemovedItemIds::generation_when_saved)
  std::string record;                // history_written_record.h

  bool items_taken() const { return items.size() == item_count; }
};

// None when the journal holds nothing to rewrite, or what it holds needs the whole write under the lock
// (fold_history_journal): a document changed elsewhere to take in, refused items to keep first.
[[nodiscard]] std::optional<HistoryJournalRewrite> begin_journal_rewrite(const HistoryFullStore& store);
// The next `most` items; false when the store changed since the rewrite began (it is to begin again).
[[nodiscard]] bool take_journal_rewrite_items(const HistoryFullStore& store, HistoryJournalRewrite& rewrite,
                                              size_t most);
// Without the lock, once every item is taken.
[[nodiscard]] std::expected<void, HistoryFullStoreError> write_journal_rewrite(HistoryJournalRewrite& rewrite);
// Refused (Conflict) when history.json or the journal was rewritten meanwhile or the journal holds fewer records
// than when the rewrite began; history.json changed by another program fails it as a write would. Either way
// fold_history_journal is left to do.
[[nodiscard]] std::expected<void, HistoryFullStoreError> finish_journal_rewrite(HistoryFullStore& store,
                                                                                HistoryJournalRewrite& rewrite);

// Records a refusal for a symbolic link as a LinkRefused event, once until a write succeeds again.
void note_link_refusal(HistoryFullStore& store, const HistoryFullStoreError& error);

// Writes the undo copy, then the document; the undo copy is put back when the document write fails.
[[nodiscard]] std::expected<void, HistoryFullStoreError> commit_with_undo(HistoryFullStore& store,
                                                                          std::vector<HistoryItem> new_items,
                                                                          std::vector<HistoryItem> undo_items,
                                                                          uint64_t undo_count);

// The rows an undo may bring back (HistoryUndoTaken::rows), whose versions are kept while they are gone.
const std::vector<uint64_t>& undo_row_ids(const HistoryFullStore& store);

// The undo list with the number of its items missing from `items` (exact Id comparison), or none.
std::optional<std::pair<std::vector<HistoryItem>, uint64_t>> count_restorable_undo_items(
    const std::vector<HistoryItem>& items, std::optional<std::vector<HistoryItem>> undo);

// Every `ImageFilePath` string in the items, at any depth.
std::set<std::string> image_references_of(const std::vector<HistoryItem>& items);

// The document text written for a list of items: pretty, sorted keys, no final line feed. `expected_bytes` is
// reserved for it.
[[nodiscard]] std::expected<std::string, HistoryFullStoreError> serialize_history_items(
    const std::vector<HistoryItem>& items, size_t expected_bytes = 0);

}  // namespace rararodar
