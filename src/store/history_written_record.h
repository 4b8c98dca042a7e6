#pragma once

// What the store last wrote as history.json, kept beside it ("history.json.written"), so that a start that finds
// history.json other than that (an older copy put back by a restore or a sync tool while the program was stopped)
// takes it in as a merge while running does: no row the store saved since is lost, and an older copy's rows give
// way to the store's later pins and times. history.json stays the truth: the record only adds rows to it, and
// only history.json.removed takes rows away.
//
// It holds the data folder it was written in (a record from another folder is none, unless history.json is one of
// its documents or holds one of its rows), the fingerprint of the write, the fingerprint of the safety copy it leans
// on (history.json.bak, the document that write replaced), the Ids of its rows in order, only those rows that the
// safety copy lacks or holds otherwise, and the digests of the versions of each row the store read or wrote
// (history_row_versions.h), and the fingerprints of the latest documents it wrote, this one last (a history.json
// that is one of them is an older copy), the removed rows it brought back and has not removed since
// (RemovedItemIds keys), the rows the undo copy would bring back with their versions (kept through the delete and
// the undo), and the journal the write took every record of (a start that finds that journal still there, the
// process having died before removing it, replays none of it onto the write). A safety copy other than the one
// named gives no row: the rows it would have given are then lacking, and a lacking row is never taken as removed.
// The folder is also named as a directory (device and inode): one renamed since is still the one it was written in.
//
// A write prepares its record and its safety copy under their own names ("history.json.written.prepared",
// "history.json.bak.prepared") beside the ones in place, which stay whole until history.json is exchanged for the
// new document: that exchange is the write's one commit point. The prepared record also holds the removals the
// write makes, which reach history.json.removed after the exchange. An opening that finds a prepared record
// decides once whether its write landed (history.json is its document: the prepared files take their places and
// its removals are kept) or not (they are deleted), so that a write that never landed is never taken later for
// one that did.
//
// {"Backup": <fingerprint>, "Document": <fingerprint>, "Folder": <path>, "FolderId": [<device>, <inode>],
//  "HistoryWritten": 2, "Ids": [<Id>...], "Removed": [<key>...], "Restored": [<key>...], "Rows": [<item>...],
//  "Versions": [[<key>...] for each Id], "Undone": [<key>...], "Written": [<fingerprint text>...],
//  "RemovalsGeneration": <the count of writes history.json.removed has once the write's removals are kept>,
//  "Journal": <fingerprint> or null,
//  "Undo": {"Copy": <fingerprint of history.json.undo>, "Rows": [[<Id key>, <version key>...]...]} or null},
// a fingerprint as {"Pieces": [<SHA-256 of each 1 MiB piece, hex>...], "Size": n}, a key as 16 hex digits.

#include "store/history_files.h"
#include "store/history_full_store_error.h"
#include "store/history_item.h"
#include "store/history_removed_ids.h"
#include "store/history_row_versions.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

// The rows the last delete or clear took (HistoryRowVersions::id_key digests) with the undo copy they were taken
// with, kept in the record while that copy is there: an undo brings back only these.
struct HistoryUndoTaken {
  DocumentFingerprint copy;
  std::vector<uint64_t> rows;  // sorted

  bool took(uint64_t id) const { return std::ranges::binary_search(rows, id); }
};

// The data folder as a directory (its device and inode), which stays the same when the folder is renamed.
struct HistoryFolderId {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const HistoryFolderId&) const = default;
};
// None when the folder cannot be looked at.
std::optional<HistoryFolderId> folder_id_of(const std::filesystem::path& folder);

struct HistoryWrittenRecord {
  std::filesystem::path folder;
  DocumentFingerprint document;
  DocumentFingerprint backup;
  std::vector<std::string> ids;
  std::vector<HistoryItem> rows;
  HistoryRowVersions::KnownVersions versions;
  HistoryRemovalChange removals;
  std::deque<std::string> written;
  std::vector<uint64_t> undone;
  // The journal whose every record the write holds (its bytes' fingerprint); none when there was none.
  std::optional<DocumentFingerprint> journal;
  // The undo copy's rows, whose versions are in `versions` too.
  std::optional<HistoryUndoTaken> undo;
  std::optional<HistoryFolderId> folder_id;  // none in older records
  // The removals file's count of writes once this write's removals were kept (history_removals_file.h): a file
  // counting more was written since, and its removals are later than the rows this record names brought back.
  std::optional<uint64_t> removals_generation;  // none in older records
};

// How many of the latest documents written the record names.
inline constexpr size_t kWrittenDocumentsKept = 64;

// The part of the record of `items` that does not need the written document's fingerprint: the Ids, the rows
// that `backup_rows` (the rows of the safety copy the write leaves) lacks or holds otherwise, the versions
// `versions` knows of each row, the write's removals, the documents written before (`written`), the rows
// brought back before and not removed since (`undone`; those the write restores are added, those it removes taken
// off), the rows an undo would bring back (`undo`) with the versions `versions` knows of them, and the removals
// file's count of writes once the write's removals are kept.
nlohmann::json written_record_rows(const std::vector<HistoryItem>& items, const HistoryRowVersions& backup_rows,
                                   const HistoryRowVersions& versions, const HistoryRemovalChange& removals,
                                   const std::deque<std::string>& written, const RemovedItemIds& undone,
                                   const std::optional<HistoryUndoTaken>& undo, uint64_t removals_generation);
// `written` with the document of `fingerprint` as the latest, within kWrittenDocumentsKept.
void note_written_document(std::deque<std::string>& written, const DocumentFingerprint& fingerprint);
// The record's bytes once the written document's and the safety copy's fingerprints are known; `journal` is the
// journal whose records the write holds.
std::string written_record_bytes(const std::filesystem::path& folder, const DocumentFingerprint& document,
                                 const DocumentFingerprint& backup, nlohmann::json rows,
                                 const std::optional<DocumentFingerprint>& journal = std::nullopt);

// The record in `bytes`; none when they are not one (damaged, cut short, of any other shape or type). Never
// throws.
std::optional<HistoryWrittenRecord> parse_written_record(std::string_view bytes);

// None when there is no record, it is not one, or it was written in another data folder than `data_folder` and
// fits neither `document` (history.json's fingerprint) nor `items` (its rows): the history opens as it is, and the
// next write replaces the record. A record written in this very directory before it was renamed, whose write or
// one of whose latest writes is history.json, or that lists a row history.json holds, is the folder's own wherever
// the folder was moved or copied to; another folder's is another directory and shares no row with it. A link, or
// a failed read, is an error.
[[nodiscard]] std::expected<std::optional<HistoryWrittenRecord>, HistoryFullStoreError> read_written_record(
    const std::filesystem::path& path, const std::filesystem::path& data_folder,
    const std::optional<DocumentFingerprint>& document, const std::vector<HistoryItem>& items);

// The rows of the write the record tells, in their order: its own, the others taken from `backup_items` (the
// safety copy, when it is the one the record names) by Id. A row in neither is left out, and the rows are then
// not `complete`.
struct WrittenRows {
  std::vector<HistoryItem> items;
  bool complete = true;
};
WrittenRows rows_of_written_record(HistoryWrittenRecord record, std::vector<HistoryItem> backup_items);

}  // namespace rararodar
